/*
 * Checks GFM tables from text to model and back, the edits on the model, and the cell helpers for
 * clean-up and display width. Row 0 of the model is the header, and the delimiter line exists only
 * as the list of column alignments. Parsing and editing return an empty optional when the input is
 * refused, while serialising accepts uneven tables.
 */
#include "editor/table.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace table_test {

using A = TableAlign;
using Cells = std::vector<std::vector<std::string>>;

// The delimiter line must have as many cells as the header, and each needs at least one dash. Body
// rows are then fitted to that width: with one column "| x | y | z |" keeps only "x", and with two
// "| x |" gains an empty cell. A trailing newline, a blank line within, or an indent of four
// spaces or a tab makes the source no table at all.
TEST(GfmTable, Parse) {
  struct Case {
    std::string source;
    std::optional<GfmTable> table;
  } cases[] = {
      {"| a | b |\n| :-- | --: |\n| 1 | 2 |", GfmTable{{A::left, A::right}, {{"a", "b"}, {"1", "2"}}}},
      {"| a | b |\n| :-- | --: |\n| 1 | 2 |\n", std::nullopt},
      {"a | b\n--- | ---\nc | d", GfmTable{{A::none, A::none}, {{"a", "b"}, {"c", "d"}}}},
      {"| a |\n| --- |\n| x | y | z |", GfmTable{{A::none}, {{"a"}, {"x"}}}},
      {"| a | b |\n| --- | --- |\n| x |", GfmTable{{A::none, A::none}, {{"a", "b"}, {"x", ""}}}},
      {"| a\\|b |\n| :-: |", GfmTable{{A::center}, {{"a|b"}}}},
      {"| \u65E5\u672C | e\u0301 |\n|-|-:|", GfmTable{{A::none, A::right}, {{"\u65E5\u672C", "e\u0301"}}}},
      {"    | a |\n| --- |", std::nullopt},
      {"| a |\n\t| --- |", std::nullopt},
      {"| a |\n| === |", std::nullopt},
      {"| a |\n| : |", std::nullopt},
      {"| a |\n| :: |", std::nullopt},
      {"| a |\n| - - |", std::nullopt},
      {"| a | b |\n| --- |", std::nullopt},
      {"| a |\n| --- |\n\n| b |", std::nullopt},
      {"| a |", std::nullopt},
      {"|\n|", std::nullopt},
      {"a\nb", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_gfm_table(c.source), c.table) << c.source;
  }
}

// Columns are padded to their widest cell, and to at least three places so that the delimiter
// fits. Width is measured on the escaped text in display columns: "a|b" is written with a
// backslash and takes 4, the same as two wide CJK characters, so neither gets padding.
TEST(GfmTable, Serialize) {
  struct Case {
    GfmTable table;
    std::string text;
  } cases[] = {
      {{{A::none, A::center}, {{"Name", "Qty"}, {"apple", "2"}}},
       "| Name  | Qty |\n| ----- | :-: |\n| apple |  2  |"},
      {{{A::none}, {{"a"}}}, "| a   |\n| --- |"},
      {{{A::left, A::right}, {{"a|b", "x\ty"}, {"\u65E5\u672C", ""}}}, "| a\\|b | x y |\n| :--- | --: |\n| \u65E5\u672C |     |"},
      // Tables built by hand with missing rows or cells still serialise.
      {{{A::none}, {}}, "| --- |"},
      {{{A::none, A::none}, {{"a"}}}, "| a   |     |\n| --- | --- |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serialize_gfm_table(c.table), c.text);
  }
}

TEST(GfmTable, SerializedTablesParseBack) {
  // Equality holds because these rows are full and their cells already normalised. A tab in a cell
  // would come back as a space, and a missing cell as an empty one.
  const GfmTable tables[] = {
      {{A::none, A::left, A::center, A::right}, {{"h", "a|b", "\u00E9", ""}, {"1", "", "\U0001F600", "x\\y"}}},
      {{A::none}, {{"only"}}},
  };
  for (const GfmTable& t : tables) {
    EXPECT_EQ(parse_gfm_table(serialize_gfm_table(t)), t);
  }
}

TEST(GfmTable, Edits) {
  // Rows are numbered with the header as 0, so the body is 1 to 3. Inserting accepts 1 to 4, where
  // 4 appends; deleting accepts 1 to 3. Row 0 may have its cells set but can't be moved, deleted
  // or pushed down.
  const GfmTable t{{A::none, A::right}, {{"h1", "h2"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}};
  using Edit = std::function<std::optional<GfmTable>(const GfmTable&)>;
  struct Case {
    const char* name;
    // Wraps calls with different arguments in one type so that they fit in one table. The input is
    // const and a result is a new table, so the cases do not affect one another.
    Edit edit;
    // Empty means that the edit is refused. For moves, the target is the place in the finished
    // table: moving row 1 to 3 turns a, b, c into b, c, a. A column takes its alignment along, and
    // the last remaining column can't be deleted.
    std::optional<GfmTable> result;
  } cases[] = {
      {"set header cell", [](auto& x) { return table_set_cell(x, 0, 1, " x\ny "); },
       GfmTable{{A::none, A::right}, {{"h1", "x y"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}}},
      {"set cell keeps pipes", [](auto& x) { return table_set_cell(x, 3, 0, "p|q"); },
       GfmTable{{A::none, A::right}, {{"h1", "h2"}, {"a", "1"}, {"b", "2"}, {"p|q", "3"}}}},
      {"set cell row out of range", [](auto& x) { return table_set_cell(x, 4, 0, "z"); }, std::nullopt},
      {"set cell negative col", [](auto& x) { return table_set_cell(x, 1, -1, "z"); }, std::nullopt},
      {"insert row", [](auto& x) { return table_insert_row(x, 1); },
       GfmTable{{A::none, A::right}, {{"h1", "h2"}, {"", ""}, {"a", "1"}, {"b", "2"}, {"c", "3"}}}},
      {"append row", [](auto& x) { return table_insert_row(x, 4); },
       GfmTable{{A::none, A::right}, {{"h1", "h2"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"", ""}}}},
      {"insert row before header", [](auto& x) { return table_insert_row(x, 0); }, std::nullopt},
      {"insert row past end", [](auto& x) { return table_insert_row(x, 5); }, std::nullopt},
      {"delete row", [](auto& x) { return table_delete_row(x, 2); },
       GfmTable{{A::none, A::right}, {{"h1", "h2"}, {"a", "1"}, {"c", "3"}}}},
      {"delete header", [](auto& x) { return table_delete_row(x, 0); }, std::nullopt},
      {"delete row past end", [](auto& x) { return table_delete_row(x, 4); }, std::nullopt},
      {"insert column", [](auto& x) { return table_insert_column(x, 2); },
       GfmTable{{A::none, A::right, A::none}, {{"h1", "h2", ""}, {"a", "1", ""}, {"b", "2", ""}, {"c", "3", ""}}}},
      {"insert column past end", [](auto& x) { return table_insert_column(x, 3); }, std::nullopt},
      {"delete column", [](auto& x) { return table_delete_column(x, 0); },
       GfmTable{{A::right}, {{"h2"}, {"1"}, {"2"}, {"3"}}}},
      {"delete last column", [](auto& x) { return table_delete_column(*table_delete_column(x, 0), 0); },
       std::nullopt},
      {"move row", [](auto& x) { return table_move_row(x, 1, 3); },
       GfmTable{{A::none, A::right}, {{"h1", "h2"}, {"b", "2"}, {"c", "3"}, {"a", "1"}}}},
      {"move row to itself", [](auto& x) { return table_move_row(x, 2, 2); }, t},
      {"move header row", [](auto& x) { return table_move_row(x, 0, 1); }, std::nullopt},
      {"move column", [](auto& x) { return table_move_column(x, 1, 0); },
       GfmTable{{A::right, A::none}, {{"h2", "h1"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}}},
      {"move column out of range", [](auto& x) { return table_move_column(x, 0, 2); }, std::nullopt},
      {"set align", [](auto& x) { return table_set_column_align(x, 0, A::center); },
       GfmTable{{A::center, A::right}, {{"h1", "h2"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}}},
      {"set align out of range", [](auto& x) { return table_set_column_align(x, 2, A::left); }, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.edit(t), c.result) << c.name;
  }
  // Rows of the wrong length, as a caller might build them, are squared off.
  const GfmTable ragged{{A::none, A::none}, {{"a"}, {"b", "c", "d"}}};
  // The short row is padded before the edit, which is why column 1 can be set in a row that had
  // one cell; the long row loses "d". The expected table is in parentheses because the macro would
  // split its arguments at the commas within braces.
  EXPECT_EQ(table_set_cell(ragged, 0, 1, "x"), (GfmTable{{A::none, A::none}, {{"a", "x"}, {"b", "c"}}}));
  EXPECT_EQ(table_insert_column(GfmTable{{A::none}, {{}}}, 1), (GfmTable{{A::none, A::none}, {{"", ""}}}));
}

TEST(GfmTable, CellTextAndWidth) {
  // A run of tabs or line breaks becomes one space, but plain spaces are kept: "a \t b" ends up
  // with three. The ends are trimmed of Unicode white space too.
  EXPECT_EQ(table_normalize_cell_text("  a\t\tb\nc  "), "a b c");
  EXPECT_EQ(table_normalize_cell_text("a \t b"), "a   b");
  EXPECT_EQ(table_normalize_cell_text("\r\n\u3000x\u00A0"), "x");
  struct Case {
    std::string text;
    uint32_t width;
  } cases[] = {
      {"", 0},           {"abc", 3},          {"\u65E5\u672C", 4}, {"e\u0301", 1},   {"\U0001F600", 2},
      {"a\tb", 3},       {"\u303F", 1},       {"\uAC00", 2},       {"\uFF01", 2},   {"\U00020000", 2},
      {"\u20D0x", 1},    {"\U0001F1E6", 1},
  };
  for (const Case& c : cases) {
    // Wide characters count 2 and combining marks 0, so "e" with an accent is 1. A tab counts 1,
    // and so do U+303F and a lone regional indicator.
    EXPECT_EQ(table_display_width(c.text), c.width) << c.text;
  }
}

}  // namespace table_test
}  // namespace ostrel::editor

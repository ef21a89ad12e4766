// GFM pipe tables: read into a grid of unescaped cell texts with column
// alignments, edited, and written back as aligned markdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

// Header line, delimiter line, then body lines, every line a table row; absent
// otherwise (a final line feed makes an empty last line, which is not a row).
// Body rows are cut or filled to the header's width.
std::optional<GfmTable> parse_gfm_table(std::string_view source);

// "| a | b |" lines padded to each column's display width (at least 3), pipes
// in cells escaped; no final line feed.
std::string serialize_gfm_table(const GfmTable& table);

// Every edit returns a new table, or absent when an index is out of range.
// Row 0 is the header: it can be edited but not inserted before, deleted or
// moved; the last column cannot be deleted.
std::optional<GfmTable> table_set_cell(const GfmTable& table, int32_t row, int32_t col, std::string_view text);
std::optional<GfmTable> table_insert_row(const GfmTable& table, int32_t index);
std::optional<GfmTable> table_delete_row(const GfmTable& table, int32_t index);
std::optional<GfmTable> table_insert_column(const GfmTable& table, int32_t index);
std::optional<GfmTable> table_delete_column(const GfmTable& table, int32_t index);
std::optional<GfmTable> table_move_row(const GfmTable& table, int32_t from, int32_t to);
std::optional<GfmTable> table_move_column(const GfmTable& table, int32_t from, int32_t to);
std::optional<GfmTable> table_set_column_align(const GfmTable& table, int32_t index, TableAlign align);

// Runs of tabs, line feeds and carriage returns become one space; trimmed.
std::string table_normalize_cell_text(std::string_view text);

// Monospace width: combining marks 0, East Asian wide and emoji 2, else 1.
uint32_t table_display_width(std::string_view text);

}  // namespace ostrel::editor

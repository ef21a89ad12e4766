/*
 * Builds the text to insert from the clamped selection, splices it in and returns the new source
 * with the range to select next. Links and images wrap the selected text inline. Tables and rules
 * replace it as blocks, with line feeds added only as far as the surroundings lack them.
 */
#include "editor/templates.h"

#include <algorithm>

#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

bool is_h_space(char32_t c) { return c != U'\n' && is_white_space(c); }

std::string splice(ScalarView c, size_t from, size_t to, ScalarView insertion) {
  Scalars out(c.substr(0, from));
  out += insertion;
  out += c.substr(to);
  return encode_utf8(out);
}

// The line feeds that put a block at s on a line of its own after one blank line.
ScalarView block_prefix(ScalarView c, size_t s) {
  if (s == 0) return U"";
  size_t i = s;
  while (i > 0 && is_h_space(c[i - 1])) --i;
  // Other text precedes s on its line, so one line feed ends that line and a second makes the
  // blank one.
  if (i == 0 || c[i - 1] != U'\n') return U"\n\n";
  size_t j = i - 1;
  while (j > 0 && is_h_space(c[j - 1])) --j;
  if (j == 0) return U"\n";
  // After "a\n" one more line feed is needed; after "a\n\n" the blank line is already there.
  return c[j - 1] == U'\n' ? U"" : U"\n";
}

}  // namespace

EditResult insert_template(std::string_view source, Range range, InsertTemplate tmpl) {
  const Scalars chars = decode_utf8(source);
  const ScalarView c(chars);
  const size_t n = c.size();
  const size_t s = std::min<size_t>(range.start, n);
  const size_t e = std::min(std::max<size_t>(range.end, s), n);
  const ScalarView selected = c.substr(s, e - s);
  const EditResult unchanged{std::string(source), {u32(s), u32(e)}};

  switch (tmpl) {
    case InsertTemplate::link: {
      if (selected.empty() || contains(selected, U'\n')) return unchanged;
      Scalars ins = U"[";
      ins.append(selected).append(U"](url)");
      // Selects "url": with "ab" at 0 to 2 the result is "[ab](url)" and the range 5 to 8.
      return {splice(c, s, e, ins), {u32(e + 3), u32(e + 6)}};
    }
    case InsertTemplate::image: {
      if (contains(selected, U'\n')) return unchanged;
      const ScalarView alt = selected.empty() ? U"alt" : selected;
      Scalars ins = U"![";
      ins.append(alt).append(U"](url)");
      if (selected.empty()) return {splice(c, s, e, ins), {u32(s + 2), u32(s + 5)}};
      const size_t k = selected.size();
      return {splice(c, s, e, ins), {u32(s + k + 4), u32(s + k + 7)}};
    }
    case InsertTemplate::table:
    case InsertTemplate::horizontalRule: {
      const bool table = tmpl == InsertTemplate::table;
      const ScalarView prefix = block_prefix(c, s);
      const ScalarView block = table ? U"| Column | Column |\n| --- | --- |\n| Cell | Cell |" : U"---";
      // A line feed already at e supplies the second one, so a single one is enough there.
      const ScalarView suffix = e == n || c[e] == U'\n' ? U"\n" : U"\n\n";
      Scalars ins(prefix);
      ins.append(block).append(suffix);
      const size_t p = prefix.size();
      // Skips "| " to select the first "Column", six scalars long.
      if (table) return {splice(c, s, e, ins), {u32(s + p + 2), u32(s + p + 8)}};
      return {splice(c, s, e, ins), {u32(s + ins.size()), u32(s + ins.size())}};
    }
  }
  return unchanged;
}

}  // namespace ostrel::editor

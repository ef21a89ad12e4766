// Which "*", "_" and "~" act as emphasis or strikethrough delimiters, which
// characters are inert (escapes, code spans, autolinks, link destinations,
// bare addresses), and the inline marker toggle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scalars.h"
#include "editor/types.h"

namespace ostrel::editor {

// One flag per scalar; a set flag means the scalar can never be a delimiter.
using Mask = std::vector<uint8_t>;

// Stands for the missing neighbour of a run at either end of the text.
inline constexpr char32_t kAbsent = 0x110000;

bool is_ws(char32_t c);     // white space, or the absent neighbour
bool is_punct(char32_t c);  // neither absent, alphanumeric nor white space

struct Flanking {
  bool left = false;
  bool right = false;
};
Flanking flanking(char32_t before, char32_t after);

// With `ticks_closed` given, tells whether every backtick run found its closing run.
Mask inline_mask(ScalarView chars, bool* ticks_closed = nullptr);
// inline_mask OR-ed with `extra` (when given) over their common length.
Mask combined_mask(ScalarView chars, const Mask* extra, bool* ticks_closed = nullptr);

// A maximal run of equal "*" or "_". Offsets are 32-bit, as everywhere in the
// editor: a long run of delimiters makes as many of these as bytes.
struct DelimiterRun {
  uint32_t start = 0;  // first scalar not yet used by pairing
  uint32_t len = 0;    // scalars not yet used
  uint32_t orig_start = 0;
  uint32_t orig_len = 0;
  char ch = 0;  // '*' or '_'
  bool can_open = false;
  bool can_close = false;
  bool active = true;
};
std::vector<DelimiterRun> scan_runs(ScalarView chars, const Mask& mask);

struct RunPair {
  uint32_t open_from = 0, open_to = 0, close_from = 0, close_to = 0;
  uint32_t opener = 0, closer = 0;  // indexes into the run list
};
// The delimiter-stack matching; shortens and retires runs in place. Pairs come
// out in matching order. `passed_over` (when given) tells whether an opener was
// passed over for its length against the closer's: renderers differ on which
// openers a later closer may still reach then.
std::vector<RunPair> pair(std::vector<DelimiterRun>& runs, bool* passed_over = nullptr);

struct DelimiterPair {
  uint32_t open_from = 0, open_to = 0, close_from = 0, close_to = 0;
  bool operator==(const DelimiterPair&) const = default;
};
// Asterisk emphasis and double-tilde strike pairs, sorted by open_from.
std::vector<DelimiterPair> delim_pairs(ScalarView chars);

// Underscore emphasis rewritten with asterisks when that changes no pairing,
// else the text unchanged. `extra` marks further inert scalars.
std::string normalize_emphasis_masked(std::string_view text, const Mask* extra);
// The same on scalars, given what combined_mask(chars, extra, &ticks_closed)
// found (asterisks for underscores change no mask); nothing when unchanged.
std::optional<Scalars> normalize_emphasis(ScalarView chars, const Mask* extra, const Mask& full, bool ticks_closed);

// Removes the marker pair directly around the selection, or wraps the
// selection in it.
EditResult toggle_inline(std::string_view source, Range range, InlineMark mark);

}  // namespace ostrel::editor

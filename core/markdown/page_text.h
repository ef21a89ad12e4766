// Text helpers shared by the page-file, page-path and wiki-link modules:
// UTF-8 scalars, Unicode white space and lower case, and compiled patterns.
// Internal to the markdown library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace ostrel::markdown::page_text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the scalar at byte offset `i` and moves `i` past it. A byte that
// begins no valid UTF-8 sequence reads as U+FFFD and is skipped alone.
char32_t next_scalar(std::string_view text, std::size_t& i);

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);

// `text` itself when it is valid UTF-8; otherwise a copy in `storage` with
// every invalid byte replaced by U+FFFD.
std::string_view valid_utf8(std::string_view text, std::string& storage);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// Full Unicode lower-case mapping, scalar by scalar.
std::u32string lower_scalars(std::string_view text);
std::string lower_case(std::string_view text);

// A PCRE2 pattern (UTF, Unicode classes, "$" only at the very end), compiled
// when constructed; hold one in a function-local static. Matching is
// read-only, so one instance serves any number of threads. A subject that is
// not valid UTF-8 never matches.
class Regex {
 public:
  explicit Regex(const char* pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  using Groups = std::vector<std::optional<Span>>;
  // The leftmost match: the whole match, then one entry per capture group
  // (absent when the group took no part).
  std::optional<Groups> find(std::string_view subject) const;
  bool matches(std::string_view subject) const { return find(subject).has_value(); }
  // Replaces the first match, or every match, with `with`. The pattern must
  // never match the empty text.
  std::string replace(std::string_view subject, std::string_view with, bool all) const;

 private:
  // `subject` must be valid UTF-8: the check is skipped, since it would
  // otherwise cover the rest of the subject on every call of a loop.
  std::optional<Groups> find_valid(std::string_view subject, std::size_t start) const;

  pcre2_real_code_8* code_;
};

}  // namespace ostrel::markdown::page_text

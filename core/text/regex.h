// The core's one PCRE2 wrapper: a pattern compiled once (UTF, Unicode classes, LF line ends, "$"
// only at the very end unless (?m) is given), then shared read-only between threads. Hold one in
// a function-local static. Bytes of the subject that are not valid UTF-8 never match a pattern item:
// no match crosses them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace ostrel::text {

// Byte ranges of one match: `spans[0]` the whole match, then one per capture group, whose `begin`
// is npos when it took no part.
struct RegexMatch {
  struct Span {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
  };
  std::vector<Span> spans;

  std::size_t begin() const { return spans[0].begin; }
  std::size_t end() const { return spans[0].end; }
  bool has(std::size_t group) const { return spans[group].begin != std::string_view::npos; }
  // The group's text in `subject`; empty when it took no part.
  std::string_view group(std::string_view subject, std::size_t group) const {
    return has(group) ? subject.substr(spans[group].begin, spans[group].end - spans[group].begin)
                      : std::string_view();
  }
};

class Regex {
 public:
  // Stops the process when the pattern does not compile: the patterns are constants.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The leftmost match in `subject` that starts at or after byte `from`, which begins a character.
  // A match that would pass PCRE2's match or heap limit counts as none.
  std::optional<RegexMatch> find(std::string_view subject, std::size_t from = 0) const;
  bool matches(std::string_view subject) const { return find(subject).has_value(); }

 private:
  pcre2_real_code_8* code_;
};

}  // namespace ostrel::text

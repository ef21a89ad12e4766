// A PCRE2 pattern compiled once (UTF, Unicode classes, LF line ends, "$" only at the very
// end unless (?m) is given) and then shared read-only between threads.
#pragma once

#include <cstddef>
#include <string_view>

struct pcre2_real_code_8;

namespace ostrel::markdown {

// Byte ranges of one match and of its first group (group_begin == npos when unset).
struct RegexMatch {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t group_begin = 0;
  std::size_t group_end = 0;
};

class Regex {
 public:
  // Stops the process when the pattern does not compile: the patterns are constants.
  explicit Regex(const char* pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // First match in `subject` (valid UTF-8) that starts at or after byte `from`.
  bool find(std::string_view subject, std::size_t from, RegexMatch& match) const;

 private:
  pcre2_real_code_8* code_;
};

}  // namespace ostrel::markdown

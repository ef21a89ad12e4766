// A compiled PCRE2 pattern (UTF, Unicode classes, `$` only at the very end, LF as newline).
// Instances are meant to be function-local statics: compiled once, then shared read-only.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::records {

struct RegexMatch {
  // (offset, length) per group, group 0 the whole match; an unset group has offset npos.
  std::vector<std::pair<size_t, size_t>> spans;

  bool has(size_t group) const { return spans[group].first != std::string_view::npos; }
  std::string_view group(std::string_view subject, size_t group) const {
    return has(group) ? subject.substr(spans[group].first, spans[group].second) : std::string_view();
  }
};

class Regex {
 public:
  // Aborts the process when the pattern does not compile: patterns are fixed texts.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The leftmost match in subject; invalid UTF-8 never matches a pattern character.
  std::optional<RegexMatch> find(std::string_view subject) const;
  bool matches(std::string_view subject) const { return find(subject).has_value(); }

 private:
  void* code_;
};

}  // namespace ostrel::records

/*
 * Slices the heading out of a view of the body and copies only the trimmed result.
 */
#include "title.h"

namespace benchtitle {

std::optional<std::string> extract_title(std::string_view body) {
  // Without a newline, find gives npos and substr keeps the whole body.
  const std::string_view line = body.substr(0, body.find('\n'));
  if (line.size() < 2 || line[0] != '#' || line[1] != ' ') return std::nullopt;
  std::string_view title = line.substr(2);
  while (!title.empty() && (title.back() == ' ' || title.back() == '\r')) title.remove_suffix(1);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

}  // namespace benchtitle

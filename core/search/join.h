// The parts with `sep` between each two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search {

inline std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace ostrel::search

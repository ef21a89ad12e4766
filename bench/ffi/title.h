// Stand-in for the markdown library's title function, until that library is in: the text of a
// level-one heading on the body's first line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace benchtitle {

std::optional<std::string> extract_title(std::string_view body);

}  // namespace benchtitle

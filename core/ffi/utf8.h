// Strict UTF-8 validation of text arriving from the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::ffi {

// Absent when the bytes are well-formed UTF-8; otherwise a description of the first bad
// sequence and its byte index.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace ostrel::ffi

// Unicode default lower-casing over UTF-8 strings, with the shared UTF-8 walking.
// Bytes that do not form valid UTF-8 are carried through unchanged and count as neither
// white space nor letters, so no input is lost or rejected.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace ostrel::search {

using text::Decoded;
using text::decode_at;
using text::is_white_space;
using text::kInvalidByte;
using text::split_white_space;
using text::trim_white_space;

// Unicode default full lower-case mapping of the whole text (final sigma included).
std::string to_lower(std::string_view s);

}  // namespace ostrel::search

// UTF-8 validation with the position and length of the first bad sequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::store {

struct Utf8Fault {
  std::size_t index;   // byte index where the bad sequence starts
  std::size_t length;  // bytes in the bad sequence; 0 when the text ends inside it
};

// The first fault in `bytes`, or nothing when they are valid UTF-8.
std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes);

// The length of the valid sequence at `bytes[i]`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i);

// "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::string describe(const Utf8Fault& fault);

}  // namespace ostrel::store

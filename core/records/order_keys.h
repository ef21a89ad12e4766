// Fractional order keys: texts that sort byte-wise, with room for a new key between any two.
// A key is an integer part (a head letter giving its length, then base-62 digits) followed
// by a fraction that never ends in "0". The first key ever made is "a0".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace ostrel::records {

// Failures of the key functions carry a fixed message text.
struct OrderKeyError {
  std::string message;
  bool operator==(const OrderKeyError&) const = default;
};

template <class T>
using KeyResult = Result<T, OrderKeyError>;

// Index 0..61 of c among "0-9A-Za-z", or none.
std::optional<int> digit_index(char c);

KeyResult<size_t> get_integer_length(char head);
KeyResult<std::string_view> get_integer_part(std::string_view key);
KeyResult<void> validate_integer(std::string_view integer);
KeyResult<void> validate_order_key(std::string_view key);

// The next integer part, or none when the integer is already the largest.
KeyResult<std::optional<std::string>> increment_integer(std::string_view integer);

// A fraction strictly between a and b (b absent: no upper bound), for fractions made of
// the 62 digits; other characters are bisected as if they were "0".
KeyResult<std::string> midpoint(std::string_view a, std::optional<std::string_view> b);

// A key strictly between a and b; a absent: below b; b absent: above a; both absent: "a0".
// A bound whose other characters would make the new key fall outside the bounds, or end
// in "0", is refused as an invalid order key.
KeyResult<std::string> key_between(std::optional<std::string_view> a, std::optional<std::string_view> b);

// n ascending keys, all strictly between a and b.
KeyResult<std::vector<std::string>> keys_between(std::optional<std::string_view> a,
                                                 std::optional<std::string_view> b, size_t n);

}  // namespace ostrel::records

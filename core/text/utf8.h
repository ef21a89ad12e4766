// UTF-8 walking and the Unicode White_Space set, shared by the core's text functions.
// Every function takes arbitrary bytes and reads no byte past the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::text {

// Stands for one byte that does not start a well-formed UTF-8 sequence.
inline constexpr char32_t kInvalidByte = 0xFFFFFFFF;

struct Decoded {
  char32_t cp;      // the scalar value, or kInvalidByte
  std::size_t len;  // bytes taken, at least 1
};

// The scalar that starts at byte `pos` (pos < s.size()).
Decoded decode_at(std::string_view s, std::size_t pos);

// The scalar at `i`, advancing `i` past it; an ill-formed byte reads as U+FFFD of length 1.
char32_t next_scalar(std::string_view s, std::size_t& i);

// Length of the well-formed sequence at `i`, or 0 with `*bad_len` set to the length of the
// maximal ill-formed subpart there (the bytes one U+FFFD stands for).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t* bad_len);

bool is_valid(std::string_view s);

// `s` itself when it is valid UTF-8, else a copy in `storage` with one U+FFFD per maximal
// ill-formed subpart.
std::string_view sanitize(std::string_view s, std::string& storage);

// Bytes already proven well-formed UTF-8, such as a String argument the C boundary checked or
// the result of sanitize: functions that take it skip their own scan.
class ValidUtf8 {
 public:
  explicit ValidUtf8(std::string_view proven) : bytes_(proven) {}
  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
};

void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without white space at either end.
std::string_view trim_white_space(std::string_view s);

// The non-empty runs between white space, in order.
std::vector<std::string_view> split_white_space(std::string_view s);

}  // namespace ostrel::text

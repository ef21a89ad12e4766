/*
 * Decodes, checks, trims and lower-cases UTF-8 text by Unicode scalar. The walks over text all go
 * through next_scalar, which moves its index forward by at least one byte and reads each invalid
 * byte as U+FFFD, so they end on any input and need no error path. Lowering looks each scalar up
 * in a sorted table, and append_utf8 turns scalars back into bytes. The trimming functions return
 * views into their argument, and valid_utf8 returns a view of either its argument or the caller's
 * storage.
 */
#include "markdown/page_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace ostrel::markdown::page_text {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Simple lower-case mappings (Unicode 14): every scalar from `first` to `last`
// in steps of `stride` maps to itself plus `delta`.
struct LowerRange {
  char32_t first;
  char32_t last;
  // Signed, because some lower-case forms have smaller code points: U+0178 is 376, and 376 - 121 =
  // 255, which is U+00FF.
  int32_t delta;
  // A stride of 2 serves blocks where upper and lower case alternate, so that the lower-case
  // letters in between are left alone.
  uint8_t stride;
};

// Entries must stay sorted by `first` and must not overlap, because append_lower searches by
// halves and then looks at a single entry.
constexpr LowerRange kLowerRanges[] = {
    {0x0041, 0x005A, 32, 1},
    {0x00C0, 0x00D6, 32, 1},
    {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},
    {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1},
    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1},
    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1},
    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1},
    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1},
    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},
    {0x01C5, 0x01C5, 1, 1},
    {0x01C7, 0x01C7, 2, 1},
    {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 2, 1},
    {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},
    {0x01F1, 0x01F1, 2, 1},
    {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1},
    {0x01F7, 0x01F7, -56, 1},
    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},
    {0x0222, 0x0232, 1, 2},
    {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1},
    {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},
    {0x0246, 0x024E, 1, 2},
    {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1},
    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},
    {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},
    {0x03F4, 0x03F4, -60, 1},
    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1},
    {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},
    {0x0531, 0x0556, 48, 1},
    {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},
    {0x10CD, 0x10CD, 7264, 1},
    {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},
    {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2},
    {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1},
    {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1},
    {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2},
    {0x1F68, 0x1F6F, -8, 1},
    {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1},
    {0x1FA8, 0x1FAF, -8, 1},
    {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1},
    {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1},
    {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1},
    {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1},
    {0x1FFC, 0x1FFC, -9, 1},
    {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1},
    {0x212B, 0x212B, -8262, 1},
    {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1},
    {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1},
    {0x2C60, 0x2C60, 1, 1},
    {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1},
    {0x2C64, 0x2C64, -10727, 1},
    {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1},
    {0x2C6E, 0x2C6E, -10749, 1},
    {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1},
    {0x2C72, 0x2C72, 1, 1},
    {0x2C75, 0x2C75, 1, 1},
    {0x2C7E, 0x2C7F, -10815, 1},
    {0x2C80, 0x2CE2, 1, 2},
    {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1},
    {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2},
    {0xA722, 0xA72E, 1, 2},
    {0xA732, 0xA76E, 1, 2},
    {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1},
    {0xA77E, 0xA786, 1, 2},
    {0xA78B, 0xA78B, 1, 1},
    {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2},
    {0xA796, 0xA7A8, 1, 2},
    {0xA7AA, 0xA7AA, -42308, 1},
    {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1},
    {0xA7AD, 0xA7AD, -42305, 1},
    {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1},
    {0xA7B1, 0xA7B1, -42282, 1},
    {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1},
    {0xA7B4, 0xA7C2, 1, 2},
    {0xA7C4, 0xA7C4, -48, 1},
    {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1},
    {0xA7C7, 0xA7C9, 1, 2},
    {0xA7D0, 0xA7D0, 1, 1},
    {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1},
    {0xFF21, 0xFF3A, 32, 1},
    {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1},
    {0x10570, 0x1057A, 39, 1},
    {0x1057C, 0x1058A, 39, 1},
    {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1},
    {0x118A0, 0x118BF, 32, 1},
    {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};

// The one unconditional mapping to more than one scalar: U+0130 lowers to
// "i" followed by U+0307.
constexpr char32_t kDottedCapitalI = 0x0130;

void append_lower(std::u32string& out, char32_t c) {
  if (c == kDottedCapitalI) {
    out.push_back(U'i');
    out.push_back(0x0307);
    return;
  }
  // Finds the first range that starts after `c`, so the one before it is the only range that can
  // hold `c`. There is none before it when `c` is below U+0041.
  auto it = std::upper_bound(std::begin(kLowerRanges), std::end(kLowerRanges), c,
                             [](char32_t v, const LowerRange& r) { return v < r.first; });
  if (it != std::begin(kLowerRanges)) {
    const LowerRange& r = *std::prev(it);
    // Being inside the range is not enough with a stride of 2: U+0102 is 2 past U+0100 and maps to
    // U+0103, while U+0101 is 1 past it and stays as it is.
    if (c <= r.last && (c - r.first) % r.stride == 0) {
      out.push_back(static_cast<char32_t>(static_cast<int32_t>(c) + r.delta));
      return;
    }
  }
  out.push_back(c);
}

}  // namespace

// Returns the scalar at `i` and moves `i` behind it; `i` must be below the size. After an invalid
// sequence only one byte is skipped, so the bytes that follow are read afresh: a text ending in
// the cut-off sequence E2 82 gives U+FFFD twice.
char32_t next_scalar(std::string_view text, std::size_t& i) {
  // char may be signed, and the range tests below need byte values from 0 to 255.
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = at(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t c = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Reached by a continuation byte with no lead before it, by C0 and C1, and by F5 to FF.
    ++i;
    return kReplacement;
  }
  // The length test must come first, since it is what makes reading the second byte valid.
  if (text.size() - i < len || at(i + 1) < lo || at(i + 1) > hi) {
    ++i;
    return kReplacement;
  }
  // The second byte is already checked but still has to add its six bits. For E2 82 AC, `c` goes
  // from 2 to 2 * 64 + 2 = 130, then to 130 * 64 + 44 = 8364, which is U+20AC.
  for (std::size_t k = 1; k < len; ++k) {
    if (!is_continuation(at(i + k))) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (at(i + k) & 0x3F);
  }
  i += len;
  return c;
}

// Expects a Unicode scalar and does not check for surrogates or values above U+10FFFF. U+0307
// takes two bytes: 0xC0 | 12 = CC and 0x80 | 7 = 87.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// Byte offset of the first invalid sequence, or the size when there is none.
std::size_t valid_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    // A U+FFFD really present in the text takes three bytes, so a length of one is what marks an
    // error.
    if (next_scalar(text, next) == kReplacement && next - i == 1) break;
    i = next;
  }
  return i;
}

}  // namespace

bool is_valid_utf8(std::string_view text) { return valid_prefix(text) == text.size(); }

// Valid text is returned as it is and `storage` stays untouched. Otherwise the result is a view of
// `storage`, so the caller must keep both alive, and unchanged, while using it.
std::string_view valid_utf8(std::string_view text, std::string& storage) {
  std::size_t i = valid_prefix(text);
  if (i == text.size()) return text;
  // The valid start is copied in one go, and decoding resumes at the first bad byte.
  storage.assign(text.substr(0, i));
  while (i < text.size()) append_utf8(storage, next_scalar(text, i));
  return storage;
}

// The scalars with the Unicode White_Space property, the same one that page_paths.cpp names in its
// regex. U+200B, the zero width space, is not among them.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t i = 0;
  // Stays at the size when there is nothing but white space, which makes the result empty.
  std::size_t first = text.size();
  while (i < text.size()) {
    // next_scalar moves `i` past the scalar it reads, so its start has to be saved for the cut.
    const std::size_t before = i;
    if (!is_white_space(next_scalar(text, i))) {
      first = before;
      break;
    }
  }
  return trim_end_white_space(text.substr(first));
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Scans forwards, because next_scalar cannot step back, and notes the end of each scalar that
    // is not white space: "a b" plus two spaces sets `end` to 1, then 3. Invalid bytes read as
    // U+FFFD and so are kept.
    if (!is_white_space(next_scalar(text, i))) end = i;
  }
  return text.substr(0, end);
}

// Works on one scalar at a time without context, so a capital sigma becomes U+03C3 even at the end
// of a word.
std::u32string lower_scalars(std::string_view text) {
  std::u32string out;
  // Enough for any input: a scalar takes at least one byte, and U+0130, the one that becomes two,
  // takes two.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) append_lower(out, next_scalar(text, i));
  return out;
}

std::string lower_case(std::string_view text) {
  std::string out;
  // Only a starting size, as lowering can lengthen the text: U+023A takes two bytes, but its lower
  // case U+2C65 takes three, as does the U+FFFD that stands for a single invalid byte.
  out.reserve(text.size());
  for (char32_t c : lower_scalars(text)) append_utf8(out, c);
  return out;
}

}  // namespace ostrel::markdown::page_text

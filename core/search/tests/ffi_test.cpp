// The C entry points of ostrel_search as a host would drive them: byte layouts, argument
// conversion failures and checksums. The host binding's tests compare every function's
// results with the core functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ostrel_search_abi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns test bytes into an argument buffer. The tests do not free these buffers; they pass them to
// an entry point, and outcome() frees only what comes back.
CoreBuffer buffer(const Bytes& bytes) {
  CoreCallStatus status{};
  CoreBuffer b = ostrel_search_buffer_from_bytes(CoreBytes{static_cast<int32_t>(bytes.size()), bytes.data()}, &status);
  EXPECT_EQ(status.code, 0);
  return b;
}

CoreBuffer text(const std::string& s) { return buffer(Bytes(s.begin(), s.end())); }

// What a call left behind, copied out of the library's buffers so that it can be compared after
// they are freed.
struct Outcome {
  int8_t code;
  Bytes bytes;  // the result, or the error message
  bool operator==(const Outcome&) const = default;
};

// Runs one entry point with a zeroed status and picks the buffer that matters: the result when the
// code is 0, otherwise the error text.
Outcome outcome(const std::function<CoreBuffer(CoreCallStatus*)>& call) {
  CoreCallStatus status{};
  CoreBuffer result = call(&status);
  const CoreBuffer& out = status.code == 0 ? result : status.errorBuf;
  // The copy must come before the two frees below, because `out` refers to one of the buffers they
  // release.
  Outcome o{status.code, Bytes(out.data, out.data + out.len)};
  if (status.code != 0) {
    // A failed call has to hand back an empty result, so a host that looks only at the status
    // loses nothing.
    EXPECT_EQ(result.len, 0u);
  }
  // Both buffers are freed whichever one was used. The status is reused for these calls, which
  // cannot change the outcome because its code is already copied.
  ostrel_search_buffer_free(result, &status);
  ostrel_search_buffer_free(status.errorBuf, &status);
  return o;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A list starts with its item count as four big-endian bytes, so an empty list is four zeros.
const Bytes kNoItems = {0, 0, 0, 0};
const Bytes kTagChip = {0, 0, 0, 3, 't', 'a', 'g', 0, 0, 0, 1, 'a', 0};  // {"tag", "a", false}
// One facet: key "tag", label "Tag" and, as its five optionals, sigil "#" alone.
const Bytes kTagFacets = {0, 0, 0, 1, 0, 0, 0, 3, 't', 'a', 'g', 0, 0, 0, 3, 'T', 'a', 'g',
                          0, 1, 0, 0, 0, 1, '#', 0, 0, 0};

// Each case compares the whole result byte for byte. An optional is a 0 byte, or a 1 byte followed
// by the value; a bare string result has no length in front, so "#a" comes back as two bytes.
TEST(SearchEntryPoints, ResultsInTheirWireForm) {
  struct Case {
    const char* name;
    std::function<CoreBuffer(CoreCallStatus*)> call;
    Bytes want;
  };
  const Case cases[] = {
      {"no chip from a plain word", [](CoreCallStatus* s) {
         return ostrel_search_fn_func_parse_operator_token(buffer(kTagFacets), text("plain"), s);
       }, {0}},
      {"chip from a sigil", [](CoreCallStatus* s) {
         return ostrel_search_fn_func_parse_operator_token(buffer(kTagFacets), text("#a"), s);
       }, [] { Bytes b{1}; b.insert(b.end(), kTagChip.begin(), kTagChip.end()); return b; }()},
      {"string result is raw", [](CoreCallStatus* s) {
         return ostrel_search_fn_func_chip_token(buffer(kTagFacets), buffer(kTagChip), s);
       }, bytesOf("#a")},
      {"empty lists and empty text", [](CoreCallStatus* s) {
         // An empty string result has no bytes at all, unlike the empty split below, which still
         // carries eight.
         return ostrel_search_fn_func_compose_search_query(buffer(kNoItems), buffer(kNoItems), text(""), s);
       }, {}},
      {"empty split", [](CoreCallStatus* s) { return ostrel_search_fn_func_split_trailing_token(text(""), s); },
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"index beyond the end", [](CoreCallStatus* s) {
         // One chip as a list: the count 1, then the chip's bytes. An index past the end must
         // return the list unchanged, even at the largest 32-bit value.
         Bytes one{0, 0, 0, 1};
         one.insert(one.end(), kTagChip.begin(), kTagChip.end());
         return ostrel_search_fn_func_remove_chip_at(buffer(one), UINT32_MAX, s);
       }, [] { Bytes b{0, 0, 0, 1}; b.insert(b.end(), kTagChip.begin(), kTagChip.end()); return b; }()},
      {"reveal with results", [](CoreCallStatus* s) {
         return ostrel_search_fn_func_reveal_state(text(""), buffer(kNoItems), 1, s);
       }, {0, 0, 0, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.call), (Outcome{0, c.want})) << c.name;
}

// Arguments are converted in order and the first bad one is named, with code 2. A call with both
// junk in `chips` and a flag of 2 therefore reports `chips`.
TEST(SearchEntryPoints, ArgumentFailuresNameTheFirstBadArgument) {
  // A valid empty list followed by three bytes: the list itself reads well, and the leftover count
  // in the message is 3.
  Bytes junk = kNoItems;
  junk.insert(junk.end(), {7, 7, 7});
  Bytes badLabel = kTagFacets;
  // The item count, key length, key and label length take 4 + 4 + 3 + 4 = 15 bytes, so index 16 is
  // the 'a' of the label. The byte 0xFF cannot occur in UTF-8.
  badLabel[16] = 0xFF;  // inside "Tag"
  struct Case {
    const char* name;
    std::function<CoreBuffer(CoreCallStatus*)> call;
    std::string message;
  };
  const Case cases[] = {
      {"flag byte 2", [](CoreCallStatus* s) {
         return ostrel_search_fn_func_reveal_state(text(""), buffer(kNoItems), 2, s);
       }, "Failed to convert arg 'has_results':\nunexpected byte for Boolean"},
      {"chips before the flag", [&](CoreCallStatus* s) {
         return ostrel_search_fn_func_reveal_state(text(""), buffer(junk), 2, s);
       }, "Failed to convert arg 'chips':\njunk data left in buffer after lifting (count: 3)"},
      {"trailing bytes", [&](CoreCallStatus* s) {
         return ostrel_search_fn_func_add_chip(buffer(junk), buffer(kTagChip), s);
       }, "Failed to convert arg 'chips':\njunk data left in buffer after lifting (count: 3)"},
      {"second argument", [](CoreCallStatus* s) {
         // The first string claims nine bytes and none follow, hence 0 < 9.
         return ostrel_search_fn_func_toggle_chip(buffer(kNoItems), buffer({0, 0, 0, 9}), s);
       }, "Failed to convert arg 'chip':\nnot enough bytes remaining in buffer (0 < 9)"},
      {"third argument", [&](CoreCallStatus* s) {
         return ostrel_search_fn_func_suggestions_for(buffer(kTagFacets), text("#"), buffer(junk), 5, s);
       }, "Failed to convert arg 'chips':\njunk data left in buffer after lifting (count: 3)"},
      {"truncated query", [](CoreCallStatus* s) {
         // The first field uses up all four bytes, so the next one finds 0 of the 4 it needs.
         return ostrel_search_fn_func_format_query(buffer({0, 0, 0, 0}), 0, s);
       }, "Failed to convert arg 'query':\nnot enough bytes remaining in buffer (0 < 4)"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.call), (Outcome{2, bytesOf(c.message)})) << c.name;

  const Outcome bad = outcome([&](CoreCallStatus* s) {
    return ostrel_search_fn_func_chip_key_label(buffer(badLabel), buffer(kTagChip), s);
  });
  EXPECT_EQ(bad.code, 2);
  // Finding the prefix at position 0 is a starts-with test; the wording of the decoding error
  // after it is left open.
  EXPECT_EQ(std::string(bad.bytes.begin(), bad.bytes.end()).rfind("Failed to convert arg 'facets':\n", 0), 0u);
}

TEST(SearchEntryPoints, ChecksumsFollowTheDeclarations) {
  EXPECT_EQ(ostrel_search_contract_version(), 30u);
#define OSTREL_TEST_CHECKSUM(lib, name, ...) \
  EXPECT_EQ(ostrel_search_checksum_func_##name(), ostrel::abi::checksum<ostrel::abi::search::fn::name>) << #name;
  // The interface list is expanded with the test macro in the function slot alone, so a function
  // added to the list is checked without a change here.
  OSTREL_SEARCH_INTERFACE(OSTREL_ABI_SKIP, OSTREL_TEST_CHECKSUM, OSTREL_ABI_SKIP, OSTREL_ABI_SKIP)
#undef OSTREL_TEST_CHECKSUM
}

}  // namespace

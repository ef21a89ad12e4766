/*
 * Checks string keys that sort bytewise and always leave room for another key between two
 * neighbours. A key is an integer part, whose head letter fixes its length, followed by an
 * optional fraction in base 62 with digits in the order 0-9, A-Z, a-z. The table tests pin single
 * results and error texts for key_between and the pieces it is built on; the last two tests feed
 * keys back in as bounds to check order and length over many inserts.
 */
#include "records/order_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace ostrel::records {
namespace {

// Heads A and z both call for 26 digits, so these are the two ends of the integer range. The
// smallest integer is refused as a key of its own, because nothing could be placed before it.
const std::string kSmallest = "A" + std::string(26, '0');
const std::string kLargest = "z" + std::string(26, 'z');

// A key, or "!" and the error message.
template <class T>
std::string show(const KeyResult<T>& r) {
  return r ? std::string(*r) : "!" + r.error().message;
}

// A null pointer stands for an open end. An empty string stays a real value, and midpoint treats
// the two differently as an upper bound.
std::optional<std::string_view> opt(const char* s) { return s ? std::optional<std::string_view>(s) : std::nullopt; }

TEST(OrderKeys, KeyBetween) {
  // The characters '!' and '{' sort just outside the digits, below '0' and above 'z'. They give
  // bounds beyond the integer range, which is how the two "any more" errors are reached.
  const std::string below_smallest = "A" + std::string(25, '0') + "1";
  const std::string bad_head_a = "A" + std::string(26, '!');
  const std::string above_largest = "z" + std::string(25, 'z') + "{";
  // With an open end the integer part steps by one, and a carry changes its width: az is followed
  // by b00. Between two keys the next integer is used if it fits, so a0 and a2 give a1. Otherwise
  // a fraction is added: a0 and a1 give a0V, V being digit 31 of 62.
  struct Case {
    std::optional<std::string> a, b;
    std::string want;
  } cases[] = {
      {{}, {}, "a0"},
      {"a0", {}, "a1"},
      {"az", {}, "b00"},
      {"Zz", {}, "a0"},
      {{}, "a0", "Zz"},
      {{}, "Zz", "Zy"},
      {{}, "b00", "az"},
      {{}, "X000", "Wzzzz"},
      {"a0", "a1", "a0V"},
      {"a0", "a0V", "a0G"},
      {"a0V", "a1", "a0l"},
      {"a0", "a2", "a1"},
      {"a0z", "a1", "a0zV"},
      {"a1", "a0", "!a1 >= a0"},
      {"a0", "a0", "!a0 >= a0"},
      {"", {}, "!invalid order key: empty"},
      {"a00", {}, "!invalid order key: a00"},
      {"b0", {}, "!invalid order key: b0"},
      {"-a", {}, "!invalid order key head: -"},
      {"a\xC3\xA9", {}, "!invalid order key (non-ASCII): a\xC3\xA9"},
      {kSmallest, {}, "!invalid order key: " + kSmallest},
      {"a!", {}, "!bad digit"},
      {kLargest, {}, kLargest + "V"},
      {kLargest, above_largest, "!cannot increment any more"},
      {{}, bad_head_a, "!cannot decrement any more"},
      {{}, kSmallest + "V", kSmallest + "G"},
      // Characters outside the digits pass as long as the new key still fits.
      {"a0{", {}, "a1"},
      {"a0{", "a1", "!invalid order key: a0{"},
      {"a0", "a0!", "!invalid order key: a0!"},
      {"a0!", "a00V", "!invalid order key: a0!"},
      // Decrementing has no floor check: the smallest integer alone comes out.
      {{}, below_smallest, kSmallest},
  };
  for (const Case& c : cases) {
    const auto a = c.a ? std::optional<std::string_view>(*c.a) : std::nullopt;
    const auto b = c.b ? std::optional<std::string_view>(*c.b) : std::nullopt;
    EXPECT_EQ(show(key_between(a, b)), c.want) << c.a.value_or("none") << " .. " << c.b.value_or("none");
  }
}

TEST(OrderKeys, IntegerParts) {
  struct Case {
    std::string integer, want;
  } increments[] = {
      {"a0", "a1"}, {"az", "b00"}, {"Zz", "a0"}, {"Yzz", "Z0"}, {kLargest, "none"},
      {"", "!invalid integer part: empty"}, {"a00", "!invalid integer part of order key: a00"},
  };
  for (const Case& c : increments) {
    const auto r = increment_integer(c.integer);
    // Three outcomes are told apart: a malformed integer is an error, the largest integer gives an
    // empty optional, and anything else gives the next integer.
    EXPECT_EQ(r ? r->value_or("none") : "!" + r.error().message, c.want) << c.integer;
  }
  EXPECT_EQ(show(get_integer_part("b00V")), "b00");
  EXPECT_EQ(show(get_integer_part("b0")), "!invalid order key: b0");
  EXPECT_TRUE(validate_order_key("a0V").ok());
  // A fraction may not end in 0, since no string would sort between a0V and a0V0.
  EXPECT_EQ(validate_order_key("a0V0").error().message, "invalid order key: a0V0");
  EXPECT_TRUE(validate_order_key("a0#").ok());  // fraction characters are not checked
}

TEST(OrderKeys, Midpoint) {
  struct Case {
    const char *a, *b;
    std::string want;
  } cases[] = {
      {"", nullptr, "V"}, {"", "V", "G"}, {"V", nullptr, "l"}, {"", "1", "0V"},
      {"1", "100V", "100G"}, {"zz", nullptr, "zzV"}, {"1", "0", "!1 >= 0"},
      {"10", nullptr, "!trailing zero"}, {"", "10", "!trailing zero"},
  };
  // An open upper end counts as digit 62 and halves round up: V (31) with no bound gives 46.5, so
  // l (47). Where two digits are adjacent the result goes one digit deeper, as "" and "1" give 0V.
  for (const Case& c : cases) EXPECT_EQ(show(midpoint(c.a, opt(c.b))), c.want) << c.a;
}

TEST(OrderKeys, KeysBetween) {
  struct Case {
    const char *a, *b;
    size_t n;
    std::vector<std::string> want;
  } cases[] = {
      {nullptr, nullptr, 3, {"a0", "a1", "a2"}},
      {nullptr, "a0", 2, {"Zy", "Zz"}},
      {"a0", "a1", 3, {"a0G", "a0V", "a0l"}},
      {"a0", "a1", 0, {}},
      {"a0", nullptr, 1, {"a1"}},
  };
  for (const Case& c : cases) {
    const auto r = keys_between(opt(c.a), opt(c.b), c.n);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.want);
  }
  EXPECT_EQ(keys_between("a1", "a0", 2).error().message, "a1 >= a0");
}

// Random inserts anywhere keep the list strictly ascending with valid keys.
TEST(OrderKeys, RandomInsertsStayOrdered) {
  // The fixed seed makes every run insert at the same places.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> keys;
    for (int k = 0; k < 300; ++k) {
      const size_t gap = std::uniform_int_distribution<size_t>(0, keys.size())(rng);
      const auto a = gap > 0 ? std::optional<std::string_view>(keys[gap - 1]) : std::nullopt;
      const auto b = gap < keys.size() ? std::optional<std::string_view>(keys[gap]) : std::nullopt;
      const auto key = key_between(a, b);
      ASSERT_TRUE(key.ok()) << key.error().message;
      ASSERT_TRUE(validate_order_key(*key).ok()) << *key;
      // The bounds a and b are views into strings held by the vector. The insert may move those
      // strings, so it has to come after the last use of the views.
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(gap), *key);
    }
    // The greater_equal comparison also reports two equal neighbours, so a duplicate key fails
    // here as well as a wrong order.
    ASSERT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end());
  }
}

// 10,000 inserts at one spot grow a key by about one digit per six inserts (62-way
// bisection); appending or prepending grows only logarithmically.
TEST(OrderKeys, KeyLengthUnderRepeatedInsertsAtOneSpot) {
  std::string low = "a0", high = "a1";
  std::string front = "a0", back = "a0";
  for (int k = 0; k < 10000; ++k) {
    auto mid = key_between(low, high);
    ASSERT_TRUE(mid.ok());
    ASSERT_LT(low, *mid);
    ASSERT_LT(*mid, high);
    // Lowering the upper bound to the new key keeps each insert directly above low, the spot where
    // fractions grow fastest.
    high = *mid;
    front = key_between(std::nullopt, front).value();
    back = key_between(back, std::nullopt).value();
  }
  EXPECT_LE(high.size(), 10000u / 5);
  // One-digit integers cover 62 steps and two-digit ones 3844 more, so 10,000 steps reach three
  // digits, which makes four characters with the head.
  EXPECT_LE(front.size(), 4u);
  EXPECT_LE(back.size(), 4u);
}

}  // namespace
}  // namespace ostrel::records

/*
 * Produces text keys that sort between two given keys, so an item can be placed anywhere without
 * rewriting its neighbours. A key is an integer part, whose first letter fixes its length,
 * followed by an optional fraction in base 62. raw_key_between prefers a whole integer step and
 * falls back to bisecting the fraction with midpoint; key_between then checks the result against
 * its bounds. keys_between builds a run of keys on top of that, in ascending order.
 */
#include "records/order_keys.h"

#include <algorithm>

namespace ostrel::records {
namespace {

// The digits stand in ASCII order, which makes plain string comparison agree with numeric order.
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// No integer part sorts lower. It is refused as a whole key, but may be the integer part of a key
// that has a fraction.
constexpr std::string_view kSmallestInteger = "A00000000000000000000000000";
static_assert(kSmallestInteger.size() == 27);

OrderKeyError fail(std::string message) { return OrderKeyError{std::move(message)}; }

std::string not_below(std::string_view a, std::string_view b) {
  return std::string(a) + " >= " + std::string(b);
}

// The borrow-based predecessor of a valid integer part.
KeyResult<std::string> decrement_integer(std::string_view integer) {
  if (auto v = validate_integer(integer); !v) return err(v.error());
  char head = integer[0];
  std::string digits(integer.substr(1));
  // Borrows from the right: "a5" becomes "a4" at once, while in "b00" both zeros turn into "z" and
  // the head has to change. A character outside the digits is treated like a zero.
  for (size_t k = digits.size(); k-- > 0;) {
    const auto d = digit_index(digits[k]);
    if (d && *d > 0) {
      digits[k] = kDigits[*d - 1];
      return head + digits;
    }
    digits[k] = 'z';
  }
  if (head == 'A') return err(fail("cannot decrement any more"));
  // Steps over the ASCII characters that lie between "Z" and "a".
  if (head == 'a') return std::string("Zz");
  head = static_cast<char>(head - 1);
  // Lowercase heads get shorter on the way down and uppercase heads longer, so "b00" gives "az"
  // and "Z0" gives "Yzz".
  if (head >= 'Z') {
    digits.pop_back();
  } else {
    digits.push_back('z');
  }
  return head + digits;
}

}  // namespace

std::optional<int> digit_index(char c) {
  const size_t at = kDigits.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

// The length includes the head: "a" and "Z" give 2, "z" and "A" give 27. Longer parts lie further
// from the middle, which keeps common keys short.
KeyResult<size_t> get_integer_length(char head) {
  if (head >= 'a' && head <= 'z') return static_cast<size_t>(head - 'a' + 2);
  if (head >= 'A' && head <= 'Z') return static_cast<size_t>('Z' - head + 2);
  return err(fail("invalid order key head: " + std::string(1, head)));
}

// The result is a view into the key, so the key must outlive it. The digits after the head are not
// checked here; a key shorter than its head demands, such as "a", is an error.
KeyResult<std::string_view> get_integer_part(std::string_view key) {
  for (char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return err(fail("invalid order key (non-ASCII): " + std::string(key)));
  }
  if (key.empty()) return err(fail("invalid order key: empty"));
  const auto n = get_integer_length(key[0]);
  if (!n) return err(n.error());
  if (*n > key.size()) return err(fail("invalid order key: " + std::string(key)));
  return key.substr(0, *n);
}

KeyResult<void> validate_integer(std::string_view integer) {
  if (integer.empty()) return err(fail("invalid integer part: empty"));
  const auto n = get_integer_length(integer[0]);
  if (!n) return err(n.error());
  if (*n != integer.size()) return err(fail("invalid integer part of order key: " + std::string(integer)));
  return {};
}

KeyResult<void> validate_order_key(std::string_view key) {
  if (key == kSmallestInteger) return err(fail("invalid order key: " + std::string(key)));
  const auto integer = get_integer_part(key);
  if (!integer) return err(integer.error());
  // A fraction must not end in "0", since no digit string fits between "a1V" and "a1V0". A zero
  // that belongs to the integer part, as in "a0", is fine.
  if (key.size() > integer->size() && key.back() == '0') {
    return err(fail("invalid order key: " + std::string(key)));
  }
  return {};
}

KeyResult<std::optional<std::string>> increment_integer(std::string_view integer) {
  if (auto v = validate_integer(integer); !v) return err(v.error());
  char head = integer[0];
  std::string digits(integer.substr(1));
  // Carries from the right: "a5" becomes "a6", while "az" overflows to "0" and moves on to the
  // head "b", giving "b00".
  for (size_t k = digits.size(); k-- > 0;) {
    const auto d = digit_index(digits[k]);
    if (!d) return err(fail("bad digit"));
    if (*d < 61) {
      digits[k] = kDigits[*d + 1];
      return std::optional<std::string>(head + digits);
    }
    digits[k] = '0';
  }
  if (head == 'Z') return std::optional<std::string>("a0");
  // An empty optional means that no larger integer exists. Callers must handle it apart from an
  // error.
  if (head == 'z') return std::optional<std::string>();
  head = static_cast<char>(head + 1);
  // Mirrors the decrement: "az" grows to "b00", and "Yzz" shrinks to "Z0".
  if (head > 'a') {
    digits.push_back('0');
  } else {
    digits.pop_back();
  }
  return std::optional<std::string>(head + digits);
}

// Takes fractions, not whole keys; a missing b means no upper limit. With "" and no b, the digits
// 0 and 62 give (0 + 62 + 1) / 2 = 31, which is "V".
KeyResult<std::string> midpoint(std::string_view a, std::optional<std::string_view> b) {
  if (b) {
    if (!(a < *b)) return err(fail(not_below(a, *b)));
    if ((!a.empty() && a.back() == '0') || (!b->empty() && b->back() == '0')) return err(fail("trailing zero"));
  } else if (!a.empty() && a.back() == '0') {
    return err(fail("trailing zero"));
  }
  // Each round is one level of the textbook recursion; iterating keeps long keys off the stack.
  std::string out;
  for (;;) {
    if (b) {
      // Copies the prefix both share, reading a as padded with zeros. For "12" and "14" the "1" is
      // copied, and the rest is bisected between "2" and "4" to give "13".
      size_t n = 0;
      while (n < b->size() && (n < a.size() ? a[n] : '0') == (*b)[n]) ++n;
      if (n > 0) {
        out.append(b->substr(0, n));
        a = n < a.size() ? a.substr(n) : std::string_view();
        b = b->substr(n);
      }
    }
    const int digit_a = a.empty() ? 0 : digit_index(a[0]).value_or(0);
    const int digit_b = !b ? 62 : b->empty() ? 0 : digit_index((*b)[0]).value_or(0);
    if (digit_b - digit_a > 1) {
      out += kDigits[(digit_a + digit_b + 1) / 2];
      return out;
    }
    // The first digits are neighbours, and the first digit of b alone already sorts below b:
    // between "1" and "25" the answer is "2".
    if (b && b->size() > 1) {
      out += (*b)[0];
      return out;
    }
    // Keeping the digit of a puts the result below b whatever follows, so b is dropped and the
    // search goes on above the rest of a. "1" and "2" give "1V".
    out += kDigits[digit_a];
    a = a.empty() ? a : a.substr(1);
    b.reset();
  }
}

namespace {

KeyResult<std::string> raw_key_between(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (a) {
    if (auto v = validate_order_key(*a); !v) return err(v.error());
    const std::string_view ia = get_integer_part(*a).value();
    const std::string_view fa = a->substr(ia.size());
    if (!b) {
      // The fraction is dropped when the integer can grow, so after "a5V" comes "a6". Past the
      // largest integer the fraction is extended instead.
      auto next = increment_integer(ia);
      if (!next) return err(next.error());
      if (*next) return std::move(**next);
      auto mid = midpoint(fa, std::nullopt);
      if (!mid) return err(mid.error());
      return std::string(ia) + *mid;
    }
    if (auto v = validate_order_key(*b); !v) return err(v.error());
    if (!(*a < *b)) return err(fail(not_below(*a, *b)));
    const std::string_view ib = get_integer_part(*b).value();
    const std::string_view fb = b->substr(ib.size());
    if (ia == ib) {
      auto mid = midpoint(fa, fb);
      if (!mid) return err(mid.error());
      return std::string(ia) + *mid;
    }
    auto next = increment_integer(ia);
    if (!next) return err(next.error());
    if (!*next) return err(fail("cannot increment any more"));
    // The next integer serves if it is still below b: "a1" and "a2V" give "a2". For "a1" and "a2"
    // it equals b, so the fraction grows instead and gives "a1V".
    if (**next < *b) return std::move(**next);
    auto mid = midpoint(fa, std::nullopt);
    if (!mid) return err(mid.error());
    return std::string(ia) + *mid;
  }
  if (!b) return std::string("a0");
  if (auto v = validate_order_key(*b); !v) return err(v.error());
  const std::string_view ib = get_integer_part(*b).value();
  const std::string_view fb = b->substr(ib.size());
  // There is no integer below this one, so the room has to come from the fraction of b.
  if (ib == kSmallestInteger) {
    auto mid = midpoint("", fb);
    if (!mid) return err(mid.error());
    return std::string(ib) + *mid;
  }
  // Without its fraction the integer part already sorts below b: "a5V" gives "a5".
  if (ib.size() < b->size()) return std::string(ib);
  return decrement_integer(ib);
}

// Skips the head, so the key must not be empty; the caller passes a bound that has already been
// validated.
bool has_foreign_digits(std::string_view key) {
  return std::any_of(key.begin() + 1, key.end(), [](char c) { return !digit_index(c); });
}

}  // namespace

KeyResult<std::string> key_between(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  auto key = raw_key_between(a, b);
  if (!key) return key;
  // Characters outside the 62 digits count as "0" when bisecting, so such a bound can
  // yield a key out of order or ending in "0"; refuse the bound rather than return it.
  const bool out_of_order = (a && !(*a < *key)) || (b && !(*key < *b));
  const auto integer = get_integer_part(*key);
  const bool trailing_zero = integer && key->size() > integer->size() && key->back() == '0';
  if (out_of_order || trailing_zero) {
    // At least one bound is present here, since without bounds the key is "a0" and passes. The
    // lower bound is blamed when it stands alone or holds a foreign character, otherwise the upper
    // one.
    const std::string_view culprit = a && (!b || has_foreign_digits(*a)) ? *a : *b;
    return err(fail("invalid order key: " + std::string(culprit)));
  }
  return key;
}

KeyResult<std::vector<std::string>> keys_between(std::optional<std::string_view> a,
                                                 std::optional<std::string_view> b, size_t n) {
  std::vector<std::string> keys;
  // A request for no keys succeeds before the bounds are looked at, even if they are invalid.
  if (n == 0) return keys;
  if (n == 1) {
    auto k = key_between(a, b);
    if (!k) return err(k.error());
    keys.push_back(std::move(*k));
    return keys;
  }
  if (!b) {
    auto c = key_between(a, std::nullopt);
    for (size_t k = 0;; ++k) {
      if (!c) return err(c.error());
      keys.push_back(std::move(*c));
      if (k + 1 == n) return keys;
      c = key_between(keys.back(), std::nullopt);
    }
  }
  if (!a) {
    // Walks downwards from b, each new key being the bound for the next, and reverses the run at
    // the end to return it in ascending order.
    auto c = key_between(std::nullopt, b);
    for (size_t k = 0;; ++k) {
      if (!c) return err(c.error());
      keys.push_back(std::move(*c));
      if (k + 1 == n) break;
      c = key_between(std::nullopt, keys.back());
    }
    return std::vector<std::string>(keys.rbegin(), keys.rend());
  }
  // Splits around a middle key and recurses on both sides, which keeps keys shorter than stepping
  // from one end would. For n = 4 that is 2 keys below, the middle one and 1 above.
  auto c = key_between(a, b);
  if (!c) return err(c.error());
  auto low = keys_between(a, *c, n / 2);
  if (!low) return err(low.error());
  auto high = keys_between(*c, b, n - n / 2 - 1);
  if (!high) return err(high.error());
  keys = std::move(*low);
  // Moved only now, because both recursive calls took the middle key as a bound.
  keys.push_back(std::move(*c));
  keys.insert(keys.end(), high->begin(), high->end());
  return keys;
}

}  // namespace ostrel::records

// The core side of the wire format: reading arguments and writing results, big-endian.
// Wire<Kind> converts one declared kind (ostrel_interface.h) to and from its core value type:
//   using type = ...;  static type read(Reader&);  static void write(Writer&, const type&);
// Records and enumerations get theirs from ostrel_wire_map.h, e.g.
//   template <> struct ffi::Wire<abi::foo::Span> : abi::RecordOf<abi::foo::Span, Span,
//                                                  &Span::start, &Span::len> {};
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ffi/buffer.h"
#include "text/utf8.h"
#include "ostrel_interface.h"
#include "ostrel_wire_map.h"

namespace ostrel::ffi {

// Why an argument could not be read. The guarded call reports it as
// "Failed to convert arg '<name>':\n<reason>".
class ConvertError : public std::exception {
 public:
  explicit ConvertError(std::string reason) : reason_(std::move(reason)) {}
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string reason_;
};

template <class Kind>
struct Wire;

template <class Kind>
using value_t = typename Wire<Kind>::type;

class Reader {
 public:
  Reader(const unsigned char* data, std::size_t len) : data_(data), len_(len) {}

  template <class Kind>
  auto get() {
    return Wire<Kind>::read(*this);
  }

  std::size_t remaining() const { return len_ - pos_; }

  // The next n bytes.
  const unsigned char* take(std::size_t n) {
    if (remaining() < n)
      throw ConvertError("not enough bytes remaining in buffer (" + std::to_string(remaining()) +
                         " < " + std::to_string(n) + ")");
    const unsigned char* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  template <class I>
  I integer() {
    const unsigned char* p = take(sizeof(I));
    std::make_unsigned_t<I> v = 0;
    for (std::size_t i = 0; i < sizeof(I); ++i) v = static_cast<decltype(v)>((v << 8) | p[i]);
    return static_cast<I>(v);
  }

  // An Int32 byte or item count.
  std::size_t length() {
    const int32_t n = integer<int32_t>();
    if (n < 0) throw ConvertError("negative length or count " + std::to_string(n));
    return static_cast<std::size_t>(n);
  }

  [[noreturn]] void bad_case(std::string_view enum_name, int32_t index) {
    throw ConvertError("Invalid " + std::string(enum_name) + " enum value: " + std::to_string(index));
  }

 private:
  const unsigned char* data_;
  std::size_t len_;
  std::size_t pos_ = 0;
};

// Grows a buffer that is handed to the host as it is, without a further copy.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { std::free(data_); }

  template <class Kind, class V>
  void put(const V& value) {
    Wire<Kind>::write(*this, value);
  }

  void append(const void* bytes, std::size_t n);

  template <class I>
  void integer(I value) {
    unsigned char b[sizeof(I)];
    auto v = static_cast<std::make_unsigned_t<I>>(value);
    for (std::size_t i = sizeof(I); i-- > 0; v = static_cast<decltype(v)>(v >> 8))
      b[i] = static_cast<unsigned char>(v & 0xFF);
    append(b, sizeof(I));
  }

  // An Int32 byte or item count; longer values cannot cross the boundary.
  void length(std::size_t n);

  // Hands the bytes over as a buffer (data never null).
  CoreBuffer finish();

 private:
  unsigned char* data_ = nullptr;
  std::size_t len_ = 0;
  std::size_t cap_ = 0;
};

// Refuses a length the wire format cannot carry.
void check_length(std::size_t n);

// ---- Value kinds --------------------------------------------------------------------------

template <class I>
struct IntWire {
  using type = I;
  static I read(Reader& r) { return r.integer<I>(); }
  static void write(Writer& w, I v) { w.integer<I>(v); }
};
template <> struct Wire<abi::UInt8> : IntWire<uint8_t> {};
template <> struct Wire<abi::Int32> : IntWire<int32_t> {};
template <> struct Wire<abi::UInt32> : IntWire<uint32_t> {};
template <> struct Wire<abi::Int64> : IntWire<int64_t> {};
template <> struct Wire<abi::UInt64> : IntWire<uint64_t> {};

bool bool_from_byte(uint8_t byte);

template <>
struct Wire<abi::Bool> {
  using type = bool;
  static bool read(Reader& r) { return bool_from_byte(r.integer<uint8_t>()); }
  static void write(Writer& w, bool v) { w.integer<uint8_t>(v ? 1 : 0); }
};

template <>
struct Wire<abi::Double> {
  using type = double;
  static double read(Reader& r) { return std::bit_cast<double>(r.integer<uint64_t>()); }
  static void write(Writer& w, double v) { w.integer<uint64_t>(std::bit_cast<uint64_t>(v)); }
};

template <>
struct Wire<abi::String> {
  using type = std::string;
  static std::string read(Reader& r);
  static void write(Writer& w, std::string_view v) {
    w.length(v.size());
    w.append(v.data(), v.size());
  }
};

template <>
struct Wire<abi::Bytes> {
  using type = std::vector<uint8_t>;
  static type read(Reader& r) {
    const std::size_t n = r.length();
    const unsigned char* p = r.take(n);
    return type(p, p + n);
  }
  static void write(Writer& w, const type& v) {
    w.length(v.size());
    w.append(v.data(), v.size());
  }
};

template <class T>
struct Wire<abi::Optional<T>> {
  using type = std::optional<value_t<T>>;
  static type read(Reader& r) {
    switch (r.integer<uint8_t>()) {
      case 0: return std::nullopt;
      case 1: return r.get<T>();
      default: throw ConvertError("unexpected tag byte for Option");
    }
  }
  static void write(Writer& w, const type& v) {
    w.integer<uint8_t>(v ? 1 : 0);
    if (v) w.put<T>(*v);
  }
};

template <class T>
struct Wire<abi::Sequence<T>> {
  using type = std::vector<value_t<T>>;
  static type read(Reader& r) {
    const std::size_t n = r.length();
    type items;
    items.reserve(n < r.remaining() ? n : r.remaining());
    for (std::size_t i = 0; i < n; ++i) items.push_back(r.get<T>());
    return items;
  }
  static void write(Writer& w, const type& items) {
    w.length(items.size());
    for (const auto& item : items) w.put<T>(item);
  }
};

// A top-level String argument: the host's bytes, validated as UTF-8, borrowed from the
// argument buffer for the length of the call.
class Text {
 public:
  explicit Text(OwnedBuffer&& buf) : buf_(std::move(buf)) {}
  std::string_view view() const {
    return {reinterpret_cast<const char*>(buf_.data()), buf_.size()};
  }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  // The lift refused anything else, so callees need not scan the bytes again.
  text::ValidUtf8 valid() const { return text::ValidUtf8(view()); }

 private:
  OwnedBuffer buf_;
};

}  // namespace ostrel::ffi

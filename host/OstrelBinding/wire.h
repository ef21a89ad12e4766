// The host side of the wire format. Wire<Kind> converts one declared kind (ostrel_interface.h)
// to and from its host value type:
//   using type = ...;  static type read(Reader&);  static void write(Writer&, const type&);
// Records and enumerations get theirs from ostrel_wire_map.h, e.g.
//   template <> struct binding::Wire<abi::foo::Span> : abi::RecordOf<abi::foo::Span, Span,
//                                                     &Span::start, &Span::len> {};
// Decoding failures raise BindingInternalError.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "OstrelBinding/binding_error.h"
#include "ostrel_interface.h"
#include "ostrel_wire_map.h"

namespace ostrel::binding {

template <class Kind>
struct Wire;

template <class Kind>
using HostValue = typename Wire<Kind>::type;

// Reads a core buffer in place.
class Reader {
 public:
  Reader(const uint8_t* data, std::size_t len) : data_(data), len_(len) {}

  template <class Kind>
  auto get() {
    return Wire<Kind>::read(*this);
  }

  std::size_t remaining() const { return len_ - offset_; }
  std::size_t offset() const { return offset_; }

  // n bytes at the offset; bufferOverflow, offset unchanged, when fewer remain.
  const uint8_t* readBytes(std::size_t n) {
    if (remaining() < n) throw BindingInternalError(BindingInternalError::Kind::bufferOverflow);
    const uint8_t* p = data_ + offset_;
    offset_ += n;
    return p;
  }

  // A big-endian integer of 1, 4 or 8 bytes.
  template <class I>
  I readInt() {
    const uint8_t* p = readBytes(sizeof(I));
    std::make_unsigned_t<I> v = 0;
    for (std::size_t i = 0; i < sizeof(I); ++i) v = static_cast<decltype(v)>((v << 8) | p[i]);
    return static_cast<I>(v);
  }

  // An Int32 byte or item count; a negative one cannot be satisfied by any buffer.
  std::size_t readLength() {
    const std::size_t start = offset_;
    const int32_t n = readInt<int32_t>();
    if (n < 0) {
      offset_ = start;
      throw BindingInternalError(BindingInternalError::Kind::bufferOverflow);
    }
    return static_cast<std::size_t>(n);
  }

  [[noreturn]] void bad_case(std::string_view, int32_t) {
    throw BindingInternalError(BindingInternalError::Kind::unexpectedEnumCase);
  }

 private:
  const uint8_t* data_;
  std::size_t len_;
  std::size_t offset_ = 0;
};

// Collects an argument's bytes before they are copied into a core buffer.
class Writer {
 public:
  template <class Kind, class V>
  void put(const V& value) {
    Wire<Kind>::write(*this, value);
  }

  template <class I>
  void writeInt(I value) {
    auto v = static_cast<std::make_unsigned_t<I>>(value);
    for (std::size_t i = sizeof(I); i-- > 0;) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  void append(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }

  // An Int32 byte or item count.
  void writeLength(std::size_t n);

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// UTF-8 text with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
std::string decodeUtf8Lossy(const uint8_t* data, std::size_t len);

// ---- Value kinds --------------------------------------------------------------------------

template <class I>
struct IntWire {
  using type = I;
  static I read(Reader& r) { return r.readInt<I>(); }
  static void write(Writer& w, I v) { w.writeInt<I>(v); }
};
template <> struct Wire<abi::UInt8> : IntWire<uint8_t> {};
template <> struct Wire<abi::Int32> : IntWire<int32_t> {};
template <> struct Wire<abi::UInt32> : IntWire<uint32_t> {};
template <> struct Wire<abi::Int64> : IntWire<int64_t> {};
template <> struct Wire<abi::UInt64> : IntWire<uint64_t> {};

template <>
struct Wire<abi::Bool> {
  using type = bool;
  static bool read(Reader& r) { return r.readInt<uint8_t>() != 0; }
  static void write(Writer& w, bool v) { w.writeInt<uint8_t>(v ? 1 : 0); }
};

template <>
struct Wire<abi::Double> {
  using type = double;
  static double read(Reader& r) { return std::bit_cast<double>(r.readInt<uint64_t>()); }
  static void write(Writer& w, double v) { w.writeInt<uint64_t>(std::bit_cast<uint64_t>(v)); }
};

template <>
struct Wire<abi::String> {
  using type = std::string;
  static std::string read(Reader& r) {
    const std::size_t n = r.readLength();
    return decodeUtf8Lossy(r.readBytes(n), n);
  }
  static void write(Writer& w, std::string_view v) {
    w.writeLength(v.size());
    w.append(v.data(), v.size());
  }
};

template <>
struct Wire<abi::Bytes> {
  using type = std::vector<uint8_t>;
  static type read(Reader& r) {
    const std::size_t n = r.readLength();
    const uint8_t* p = r.readBytes(n);
    return type(p, p + n);
  }
  static void write(Writer& w, const type& v) {
    w.writeLength(v.size());
    w.append(v.data(), v.size());
  }
};

template <class T>
struct Wire<abi::Optional<T>> {
  using type = std::optional<HostValue<T>>;
  static type read(Reader& r) {
    switch (r.readInt<uint8_t>()) {
      case 0: return std::nullopt;
      case 1: return r.get<T>();
      default: throw BindingInternalError(BindingInternalError::Kind::unexpectedOptionalTag);
    }
  }
  static void write(Writer& w, const type& v) {
    w.writeInt<uint8_t>(v ? 1 : 0);
    if (v) w.put<T>(*v);
  }
};

template <class T>
struct Wire<abi::Sequence<T>> {
  using type = std::vector<HostValue<T>>;
  static type read(Reader& r) {
    const std::size_t n = r.readLength();
    type items;
    items.reserve(n < r.remaining() ? n : r.remaining());
    for (std::size_t i = 0; i < n; ++i) items.push_back(r.get<T>());
    return items;
  }
  static void write(Writer& w, const type& items) {
    w.writeLength(items.size());
    for (const auto& item : items) w.put<T>(item);
  }
};

// Hashes a value by its wire bytes: equal values have equal bytes, so this agrees with ==.
template <class Kind>
std::size_t wireHash(const HostValue<Kind>& value) {
  Writer w;
  w.put<Kind>(value);
  const auto& b = w.bytes();
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace ostrel::binding

// std::hash of binding::<lib>::<Host> by the wire bytes of abi::<lib>::<Kind>.
#define OSTREL_BINDING_WIRE_HASH(lib, Host, Kind)                                           \
  template <>                                                                               \
  struct std::hash<::ostrel::binding::lib::Host> {                                          \
    std::size_t operator()(const ::ostrel::binding::lib::Host& v) const {                   \
      return ::ostrel::binding::wireHash<::ostrel::abi::lib::Kind>(v);                      \
    }                                                                                       \
  };

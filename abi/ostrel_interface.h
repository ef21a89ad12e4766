// The vocabulary in which a core library declares its interface: value kinds, records,
// enumerations, object classes, functions, methods and constructors. Both the core and the
// host build from one declaration in these terms, so the C signature of every entry point and
// its 16-bit checksum follow from the declaration and cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "ostrel_abi.h"

namespace ostrel::abi {

// A string literal usable as a template argument.
template <std::size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Canonical signature text, built at compile time. Named types (records, enumerations) are
// spelled by name where they occur and defined once each after the signature. Fixed arrays
// and character-by-character copies keep it evaluable by every compiler and sanitizer build.
struct SignatureText {
  static constexpr std::size_t kMaxText = 8192;
  static constexpr std::size_t kMaxNamed = 64;

  char text[kMaxText] = {};
  std::size_t len = 0;
  std::string_view defined[kMaxNamed] = {};
  void (*pending[kMaxNamed])(SignatureText&) = {};
  std::size_t named = 0;

  constexpr void add(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (len == kMaxText) throw "signature text too long";
      text[len++] = s[i];
    }
  }
  constexpr void add_named(std::string_view name, void (*define)(SignatureText&)) {
    add(name);
    for (std::size_t i = 0; i < named; ++i)
      if (same(defined[i], name)) return;
    if (named == kMaxNamed) throw "too many named types in one signature";
    defined[named] = name;
    pending[named++] = define;
  }
  constexpr std::string_view view() const { return {text, len}; }

  static constexpr bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
};

// ---- Value kinds -------------------------------------------------------------------------

#define OSTREL_ABI_SCALAR(T, spelled)                                        \
  struct T {                                                                 \
    static constexpr void spell(SignatureText& s) { s.add(spelled); }       \
  };
OSTREL_ABI_SCALAR(Bool, "Bool")
OSTREL_ABI_SCALAR(UInt8, "UInt8")
OSTREL_ABI_SCALAR(Int32, "Int32")
OSTREL_ABI_SCALAR(UInt32, "UInt32")
OSTREL_ABI_SCALAR(Int64, "Int64")
OSTREL_ABI_SCALAR(UInt64, "UInt64")
OSTREL_ABI_SCALAR(Double, "Double")
OSTREL_ABI_SCALAR(String, "String")
OSTREL_ABI_SCALAR(Bytes, "Bytes")
OSTREL_ABI_SCALAR(Nothing, "()")  // result of a function that returns nothing
#undef OSTREL_ABI_SCALAR

// The error slot of a function that cannot fail with a typed error.
struct NoError {};

template <class T>
struct Optional {
  using element = T;
  static constexpr void spell(SignatureText& s) {
    T::spell(s);
    s.add("?");
  }
};

template <class T>
struct Sequence {
  using element = T;
  static constexpr void spell(SignatureText& s) {
    s.add("[");
    T::spell(s);
    s.add("]");
  }
};

template <class... T>
struct TypeList {
  static constexpr std::size_t size = sizeof...(T);
};

// A field; Doc, what it means and its unit, heads it in the host's value and is no part of the
// checksum.
template <Name N, class T, Name Doc = "">
struct Field {
  using type = T;
  static constexpr std::string_view name = N.view();
  static constexpr std::string_view doc = Doc.view();
};

namespace detail {
template <class... Fields>
constexpr void spell_fields(SignatureText& s) {
  bool first = true;
  ((s.add(first ? "" : ", "), first = false, s.add(Fields::name), s.add(": "), Fields::type::spell(s)),
   ...);
}
}  // namespace detail

struct RecordBase {};
struct EnumBase {};
struct ClassBase {};

// A record: its fields in wire order.
template <Name N, class... Fields>
struct Record : RecordBase {
  static constexpr std::string_view name = N.view();
  using fields = TypeList<Fields...>;
  static constexpr void spell(SignatureText& s) { s.add_named(name, &define); }
  static constexpr void define(SignatureText& s) {
    s.add("; ");
    s.add(name);
    s.add(" = {");
    detail::spell_fields<Fields...>(s);
    s.add("}");
  }
};

// One case of an enumeration (or error), with its fields in wire order.
template <Name N, class... Fields>
struct Case {
  static constexpr std::string_view name = N.view();
  using fields = TypeList<Fields...>;
  static constexpr void spell(SignatureText& s) {
    s.add(name);
    if constexpr (sizeof...(Fields) > 0) {
      s.add("(");
      detail::spell_fields<Fields...>(s);
      s.add(")");
    }
  }
};

// An enumeration or typed error: cases in wire order, indexed from 1.
template <Name N, class... Cases>
struct Enum : EnumBase {
  static constexpr std::string_view name = N.view();
  using cases = TypeList<Cases...>;
  static constexpr int32_t case_count = sizeof...(Cases);
  static constexpr void spell(SignatureText& s) { s.add_named(name, &define); }
  static constexpr void define(SignatureText& s) {
    s.add("; ");
    s.add(name);
    s.add(" =");
    bool first = true;
    ((s.add(first ? " " : " | "), first = false, Cases::spell(s)), ...);
  }
};

// A core object class, crossing as a u64 handle. N is the lower-case class name.
template <Name N>
struct Class : ClassBase {
  static constexpr std::string_view name = N.view();
  static constexpr void spell(SignatureText& s) { s.add(name); }
};

template <class T>
inline constexpr bool is_class_v = std::is_base_of_v<ClassBase, T>;

// ---- Functions, methods and constructors -------------------------------------------------

template <Name N, class T>
struct Arg {
  using type = T;
  static constexpr std::string_view name = N.view();
};

enum class EntryKind { Function, Method, Constructor };

namespace detail {
template <class R, class E, class... Args>
constexpr void spell_call(SignatureText& s, bool method) {
  s.add("(");
  if (method) s.add(sizeof...(Args) > 0 ? "self, " : "self");
  bool first = true;
  ((s.add(first ? "" : ", "), first = false, s.add(Args::name), s.add(": "), Args::type::spell(s)),
   ...);
  s.add(") -> ");
  R::spell(s);
  if constexpr (!std::is_same_v<E, NoError>) {
    s.add(" throws ");
    E::spell(s);
  }
}
}  // namespace detail

template <Name N, class R, class E, class... Args>
struct Func {
  static constexpr EntryKind kind = EntryKind::Function;
  static constexpr std::string_view name = N.view();
  using result = R;
  using error = E;
  using args = TypeList<Args...>;
  static constexpr void spell(SignatureText& s) {
    s.add("func ");
    s.add(name);
    detail::spell_call<R, E, Args...>(s, false);
  }
};

template <class C, Name N, class R, class E, class... Args>
struct Method {
  static constexpr EntryKind kind = EntryKind::Method;
  static constexpr std::string_view name = N.view();
  using object = C;
  using result = R;
  using error = E;
  using args = TypeList<Args...>;
  static constexpr void spell(SignatureText& s) {
    s.add("method ");
    s.add(C::name);
    s.add(".");
    s.add(name);
    detail::spell_call<R, E, Args...>(s, true);
  }
};

template <class C, Name N, class E, class... Args>
struct Constructor {
  static constexpr EntryKind kind = EntryKind::Constructor;
  static constexpr std::string_view name = N.view();
  using object = C;
  using result = C;
  using error = E;
  using args = TypeList<Args...>;
  static constexpr void spell(SignatureText& s) {
    s.add("constructor ");
    s.add(C::name);
    s.add(".");
    s.add(name);
    detail::spell_call<C, E, Args...>(s, false);
  }
};

// The canonical text of a declaration, named types defined after it (see view()).
template <class Decl>
constexpr SignatureText signature() {
  SignatureText s;
  Decl::spell(s);
  for (std::size_t i = 0; i < s.named; ++i) s.pending[i](s);
  return s;
}

// FNV-1a over the signature text, folded to 16 bits.
constexpr uint16_t hash16(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

template <class Decl>
inline constexpr uint16_t checksum = hash16(signature<Decl>().view());

// ---- C types of entry points -------------------------------------------------------------

template <class T, class = void>
struct CType {
  using type = CoreBuffer;  // strings and every compound value
};
template <> struct CType<Bool> { using type = int8_t; };
template <> struct CType<UInt8> { using type = uint8_t; };
template <> struct CType<Int32> { using type = int32_t; };
template <> struct CType<UInt32> { using type = uint32_t; };
template <> struct CType<Int64> { using type = int64_t; };
template <> struct CType<UInt64> { using type = uint64_t; };
template <> struct CType<Double> { using type = double; };
template <> struct CType<Nothing> { using type = void; };
template <class T>
struct CType<T, std::enable_if_t<is_class_v<T>>> {
  using type = uint64_t;
};

template <class T>
using c_type = typename CType<T>::type;

namespace detail {
template <class Decl, class Args>
struct CFunction;
template <class Decl, class... Args>
struct CFunction<Decl, TypeList<Args...>> {
  using R = c_type<typename Decl::result>;
  using type = std::conditional_t<Decl::kind == EntryKind::Method,
                                  R(uint64_t, c_type<typename Args::type>..., CoreCallStatus*),
                                  R(c_type<typename Args::type>..., CoreCallStatus*)>;
};
}  // namespace detail

// The C function type of a declaration's working entry point.
template <class Decl>
using c_function = typename detail::CFunction<Decl, typename Decl::args>::type;

// The C entry points of a declaration, filled in by OSTREL_ABI_LIBRARY.
template <class Decl>
struct Entry;

}  // namespace ostrel::abi

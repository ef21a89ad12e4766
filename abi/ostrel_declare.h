// Declares a core library's interface from one X-macro list. A library header writes
//
//   #define OSTREL_FOO_INTERFACE(CLASS, FUNC, METHOD, CTOR)  (one line per entry, joined by backslashes)
//     CLASS(foo, widget, Widget)
//     FUNC(foo, shout, "The text in capitals.", String, NoError, Arg<"text", String>)
//     METHOD(foo, widget, size, "Its size.", UInt32, NoError)
//     CTOR(foo, widget, open, "Opens the widget at path.", FooError, Arg<"path", String>)
//   OSTREL_ABI_LIBRARY(foo, OSTREL_FOO_INTERFACE)
//
// after declaring its records and enumerations in namespace ostrel::abi::foo. Lines list
// classes first, then functions, methods and constructors in the order of the interface check
// (functions by name; methods by class, then name; constructors by class, then name); a
// static_assert holds the list to that order. A class names the C++ class of both sides; each
// entry carries the one line that says what it does (no part of the checksum). This yields, for
// library foo: ostrel::abi::foo::Library, ::widget (class tag), ::fn::shout,
// ::method::widget_size, ::ctor::widget_open (declarations), ::classes and ::declarations (the
// lists in order), the extern "C" prototypes of every entry point, and ostrel::abi::Entry<Decl>
// naming each declaration's entry points.
#pragma once

#include <array>

#include "ostrel_interface.h"

namespace ostrel::abi {

// Closes the lists of classes and of declarations.
struct End {};

struct CheckEntry {
  EntryKind kind;
  std::string_view cls;
  std::string_view name;
};

// True when the entries are in the order in which the host checks their checksums.
template <std::size_t N>
constexpr bool in_check_order(const std::array<CheckEntry, N>& e) {
  for (std::size_t i = 1; i < N; ++i) {
    const CheckEntry& a = e[i - 1];
    const CheckEntry& b = e[i];
    if (a.kind != b.kind) {
      if (static_cast<int>(a.kind) > static_cast<int>(b.kind)) return false;
      continue;
    }
    if (a.cls > b.cls || (a.cls == b.cls && a.name >= b.name)) return false;
  }
  return true;
}

}  // namespace ostrel::abi

#define OSTREL_ABI_SKIP(...)

// Pass 1, inside namespace ostrel::abi::<lib>: class tags.
#define OSTREL_ABI_CLASS_TAG(lib, cls, Host)              \
  struct cls : ::ostrel::abi::Class<#cls> {               \
    using library = Library;                              \
    static constexpr std::string_view class_name = #Host; \
  };

// Pass 2, inside namespace ostrel::abi::<lib>: declarations.
#define OSTREL_ABI_FUNC_DECL(lib, name, line, R, E, ...)                          \
  namespace fn {                                                                  \
  struct name : ::ostrel::abi::Func<#name, R, E __VA_OPT__(, ) __VA_ARGS__> {    \
    using library = Library;                                                      \
    static constexpr std::string_view doc = line;                                 \
  };                                                                              \
  }
#define OSTREL_ABI_METHOD_DECL(lib, cls, name, line, R, E, ...)                            \
  namespace method {                                                                       \
  struct cls##_##name : ::ostrel::abi::Method<cls, #name, R, E __VA_OPT__(, ) __VA_ARGS__> { \
    using library = Library;                                                               \
    static constexpr std::string_view doc = line;                                          \
  };                                                                                       \
  }
#define OSTREL_ABI_CTOR_DECL(lib, cls, name, line, E, ...)                                 \
  namespace ctor {                                                                         \
  struct cls##_##name : ::ostrel::abi::Constructor<cls, #name, E __VA_OPT__(, ) __VA_ARGS__> { \
    using library = Library;                                                               \
    static constexpr std::string_view doc = line;                                          \
  };                                                                                       \
  }

// The lists of classes and of declarations, in order, each closed by End.
#define OSTREL_ABI_CLASS_ITEM(lib, cls, ...) cls,
#define OSTREL_ABI_FUNC_ITEM(lib, name, ...) fn::name,
#define OSTREL_ABI_METHOD_ITEM(lib, cls, name, ...) method::cls##_##name,
#define OSTREL_ABI_CTOR_ITEM(lib, cls, name, ...) ctor::cls##_##name,

// The order of the interface check.
#define OSTREL_ABI_FUNC_ORDER(lib, name, ...) \
  ::ostrel::abi::CheckEntry{::ostrel::abi::EntryKind::Function, "", #name},
#define OSTREL_ABI_METHOD_ORDER(lib, cls, name, ...) \
  ::ostrel::abi::CheckEntry{::ostrel::abi::EntryKind::Method, #cls, #name},
#define OSTREL_ABI_CTOR_ORDER(lib, cls, name, ...) \
  ::ostrel::abi::CheckEntry{::ostrel::abi::EntryKind::Constructor, #cls, #name},

// Pass 3, at global scope: C prototypes and the Entry table.
#define OSTREL_ABI_CLASS_PROTO(lib, cls, ...)                                             \
  extern "C" uint64_t ostrel_##lib##_fn_clone_##cls(uint64_t handle, CoreCallStatus* status); \
  extern "C" void ostrel_##lib##_fn_free_##cls(uint64_t handle, CoreCallStatus* status);       \
  template <>                                                                              \
  struct ostrel::abi::Entry<ostrel::abi::lib::cls> {                                       \
    static constexpr auto* clone = &ostrel_##lib##_fn_clone_##cls;                          \
    static constexpr auto* free = &ostrel_##lib##_fn_free_##cls;                            \
  };
#define OSTREL_ABI_ENTRY_PROTO(lib, decl, call_name, check_name)                           \
  extern "C" ::ostrel::abi::c_function<::ostrel::abi::lib::decl> ostrel_##lib##_fn_##call_name; \
  extern "C" uint16_t ostrel_##lib##_checksum_##check_name(void);                          \
  template <>                                                                              \
  struct ostrel::abi::Entry<ostrel::abi::lib::decl> {                                      \
    static constexpr auto* call = &ostrel_##lib##_fn_##call_name;                           \
    static constexpr auto* checksum = &ostrel_##lib##_checksum_##check_name;                \
  };
#define OSTREL_ABI_FUNC_PROTO(lib, name, ...) \
  OSTREL_ABI_ENTRY_PROTO(lib, fn::name, func_##name, func_##name)
#define OSTREL_ABI_METHOD_PROTO(lib, cls, name, ...) \
  OSTREL_ABI_ENTRY_PROTO(lib, method::cls##_##name, method_##cls##_##name, method_##cls##_##name)
#define OSTREL_ABI_CTOR_PROTO(lib, cls, name, ...) \
  OSTREL_ABI_ENTRY_PROTO(lib, ctor::cls##_##name, constructor_##cls##_##name, constructor_##cls##_##name)

#define OSTREL_ABI_LIBRARY(lib, IFACE)                                                       \
  namespace ostrel::abi::lib {                                                               \
  struct Library {                                                                           \
    static constexpr std::string_view name = #lib;                                           \
  };                                                                                         \
  IFACE(OSTREL_ABI_CLASS_TAG, OSTREL_ABI_SKIP, OSTREL_ABI_SKIP, OSTREL_ABI_SKIP)             \
  IFACE(OSTREL_ABI_SKIP, OSTREL_ABI_FUNC_DECL, OSTREL_ABI_METHOD_DECL, OSTREL_ABI_CTOR_DECL) \
  inline constexpr std::array check_order{                                                   \
      IFACE(OSTREL_ABI_SKIP, OSTREL_ABI_FUNC_ORDER, OSTREL_ABI_METHOD_ORDER,                 \
            OSTREL_ABI_CTOR_ORDER)};                                                         \
  static_assert(::ostrel::abi::in_check_order(check_order),                                  \
                #IFACE " must list functions, methods and constructors in check order");     \
  using classes = ::ostrel::abi::TypeList<IFACE(OSTREL_ABI_CLASS_ITEM, OSTREL_ABI_SKIP,      \
                                                OSTREL_ABI_SKIP, OSTREL_ABI_SKIP)::ostrel::abi::End>; \
  using declarations = ::ostrel::abi::TypeList<IFACE(OSTREL_ABI_SKIP, OSTREL_ABI_FUNC_ITEM,  \
                                                     OSTREL_ABI_METHOD_ITEM,                 \
                                                     OSTREL_ABI_CTOR_ITEM)::ostrel::abi::End>; \
  }                                                                                          \
  extern "C" uint32_t ostrel_##lib##_contract_version(void);                                 \
  extern "C" void ostrel_##lib##_buffer_free(CoreBuffer buf, CoreCallStatus* status);        \
  extern "C" CoreBuffer ostrel_##lib##_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status); \
  IFACE(OSTREL_ABI_CLASS_PROTO, OSTREL_ABI_FUNC_PROTO, OSTREL_ABI_METHOD_PROTO, OSTREL_ABI_CTOR_PROTO)

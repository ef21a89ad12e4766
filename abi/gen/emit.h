// A library's interface list read into plain values, and the texts written from it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ostrel_declare.h"

namespace ostrel::abi::gen {

struct Param {
  std::string name;    // the core's snake-case name
  std::string kind;    // as the signature spells it: "String?", "[TreeInput]"
  std::string c_type;  // "CoreBuffer", "int64_t", ...
  std::string host_type;  // the host wrapper's parameter type
};

struct Entry {
  EntryKind kind = EntryKind::Function;
  std::string cls;  // the class tag, for methods and constructors
  std::string name;
  std::string doc;
  std::string result_kind;
  std::string result_c_type;
  std::string result_host_type;
  std::string error;  // empty: no typed error
  std::vector<Param> params;
  std::string signature;  // the checksummed text, named types defined after it
  uint16_t checksum = 0;
};

struct ClassInfo {
  std::string tag;   // "recordsfacade"
  std::string name;  // "RecordsFacade"
};

struct Interface {
  std::string library;
  std::vector<ClassInfo> classes;
  std::vector<Entry> entries;  // in check order
};

std::string c_header(const Interface& iface, std::string_view summary);
std::string c_check(const Interface& iface);
// by_hand: entries (by name) whose working entry point the library writes itself.
std::string core_entries(const Interface& iface, const std::set<std::string>& by_hand);
// header: the hand-written header of the binding, which includes the declarations.
std::string host_declarations(const Interface& iface, std::string_view header);
// requires: the library whose interface check must pass first, or empty.
std::string host_wrappers(const Interface& iface, std::string_view requires_library, std::string_view header);

// ---- Reading the declarations ---------------------------------------------------------------

template <class Kind>
std::string spelled() {
  SignatureText s;
  Kind::spell(s);
  return std::string(s.view());
}

template <class Kind>
std::string c_type_name() {
  using C = c_type<Kind>;
  if constexpr (std::is_same_v<C, void>) return "void";
  else if constexpr (std::is_same_v<C, int8_t>) return "int8_t";
  else if constexpr (std::is_same_v<C, uint8_t>) return "uint8_t";
  else if constexpr (std::is_same_v<C, int32_t>) return "int32_t";
  else if constexpr (std::is_same_v<C, uint32_t>) return "uint32_t";
  else if constexpr (std::is_same_v<C, int64_t>) return "int64_t";
  else if constexpr (std::is_same_v<C, uint64_t>) return "uint64_t";
  else if constexpr (std::is_same_v<C, double>) return "double";
  else return "CoreBuffer";
}

template <class Kind, class = void>
struct Element {
  using type = void;
};
template <class Kind>
struct Element<Kind, std::void_t<typename Kind::element>> {
  using type = typename Kind::element;
};

// The host's value type of a kind: records and enumerations by their declared name.
template <class Kind>
std::string host_value() {
  if constexpr (std::is_same_v<Kind, Bool>) return "bool";
  else if constexpr (std::is_same_v<Kind, String>) return "std::string";
  else if constexpr (std::is_same_v<Kind, Bytes>) return "std::vector<uint8_t>";
  else if constexpr (std::is_same_v<Kind, Nothing>) return "void";
  else if constexpr (is_class_v<Kind>) return "std::shared_ptr<" + std::string(Kind::class_name) + ">";
  else if constexpr (std::is_base_of_v<RecordBase, Kind> || std::is_base_of_v<EnumBase, Kind>)
    return std::string(Kind::name);
  else if constexpr (std::is_same_v<Kind, Optional<typename Element<Kind>::type>>)
    return "std::optional<" + host_value<typename Element<Kind>::type>() + ">";
  else if constexpr (std::is_same_v<Kind, Sequence<typename Element<Kind>::type>>)
    return "std::vector<" + host_value<typename Element<Kind>::type>() + ">";
  else
    return c_type_name<Kind>();
}

template <class Cases>
struct Fieldless;
template <class... C>
struct Fieldless<TypeList<C...>> : std::bool_constant<((C::fields::size == 0) && ...)> {};

// How a host wrapper takes an argument of a kind: scalars and plain enumerations by value,
// texts as views, objects and anything else by reference.
template <class Kind>
std::string host_param() {
  if constexpr (std::is_same_v<Kind, String>) return "std::string_view";
  else if constexpr (is_class_v<Kind>) return "const " + std::string(Kind::class_name) + "&";
  else if constexpr (std::is_arithmetic_v<c_type<Kind>> && !is_class_v<Kind>) return host_value<Kind>();
  else if constexpr (std::is_base_of_v<EnumBase, Kind>) {
    if constexpr (Fieldless<typename Kind::cases>::value) return host_value<Kind>();
    else return "const " + host_value<Kind>() + "&";
  } else
    return "const " + host_value<Kind>() + "&";
}

template <class Decl, class... A>
std::vector<Param> params_of(TypeList<A...>) {
  return {Param{std::string(A::name), spelled<typename A::type>(), c_type_name<typename A::type>(),
                host_param<typename A::type>()}...};
}

template <class Decl>
Entry entry_of() {
  Entry e;
  e.kind = Decl::kind;
  if constexpr (Decl::kind != EntryKind::Function) e.cls = std::string(Decl::object::name);
  e.name = std::string(Decl::name);
  e.doc = std::string(Decl::doc);
  e.result_kind = spelled<typename Decl::result>();
  e.result_c_type = c_type_name<typename Decl::result>();
  e.result_host_type = host_value<typename Decl::result>();
  if constexpr (!std::is_same_v<typename Decl::error, NoError>) e.error = std::string(Decl::error::name);
  e.params = params_of<Decl>(typename Decl::args{});
  e.signature = std::string(signature<Decl>().view());
  e.checksum = checksum<Decl>;
  return e;
}

template <class... C>
std::vector<ClassInfo> classes_of(TypeList<C...>) {
  std::vector<ClassInfo> out;
  (
      [&] {
        if constexpr (!std::is_same_v<C, End>) out.push_back({std::string(C::name), std::string(C::class_name)});
      }(),
      ...);
  return out;
}

template <class... D>
std::vector<Entry> entries_of(TypeList<D...>) {
  std::vector<Entry> out;
  (
      [&] {
        if constexpr (!std::is_same_v<D, End>) out.push_back(entry_of<D>());
      }(),
      ...);
  return out;
}

template <class Classes, class Declarations>
Interface interface_of(std::string_view library) {
  return Interface{std::string(library), classes_of(Classes{}), entries_of(Declarations{})};
}

}  // namespace ostrel::abi::gen

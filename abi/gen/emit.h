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

// One field of a record or of an enumeration's case.
struct FieldInfo {
  std::string name;       // the core's snake-case name
  std::string host_type;  // the host value's type
  std::string init;       // its default initialiser (" = 0"), empty when the type has its own
  std::string doc;
  bool holds_self = false;  // a sequence of the record it belongs to
};

struct CaseInfo {
  std::string name;
  std::vector<FieldInfo> fields;
};

// A record or enumeration that crosses, as the host holds it: a record as a struct, an
// enumeration without fields as an enum class, one with fields as a std::variant of one struct
// per case, and a typed error as an exception class with a kind and its cases' fields.
struct TypeInfo {
  enum class Form { Record, Enum, Variant, Error };
  Form form = Form::Record;
  std::string name;
  std::string doc;
  std::vector<FieldInfo> fields;  // a record's
  std::vector<CaseInfo> cases;    // an enumeration's
  bool recursive() const {
    for (const FieldInfo& f : fields)
      if (f.holds_self) return true;
    return false;
  }
};

struct Interface {
  std::string library;
  std::vector<ClassInfo> classes;
  std::vector<Entry> entries;  // in check order
  std::vector<TypeInfo> types;  // each after the types it holds
};

std::string c_header(const Interface& iface, std::string_view summary);
std::string c_check(const Interface& iface);
// by_hand: entries (by name) whose working entry point the library writes itself.
std::string core_entries(const Interface& iface, const std::set<std::string>& by_hand);
// header: the hand-written header of the binding, which includes the declarations; requires:
// the library whose interface check must pass first, or empty.
std::string host_declarations(const Interface& iface, std::string_view header, std::string_view requires_library);
// requires: the library whose interface check must pass first, or empty.
std::string host_wrappers(const Interface& iface, std::string_view requires_library, std::string_view header);
// The host's values of the crossing types, their wire maps and hashes. required: the library
// whose values this one uses as they are (its types are not written again), or null.
std::string host_values_header(const Interface& iface, const Interface* required);
// What the values' declarations leave to a source file: the errors' factories, descriptions
// and comparisons, and the constructors and teardown of recursive records.
std::string host_values_source(const Interface& iface, const Interface* required);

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

// The host's name of an enumeration's first case.
std::string case_ident(std::string_view name);
template <class Kind>
std::string first_case() {
  return [&]<class C, class... Rest>(TypeList<C, Rest...>) { return case_ident(C::name); }(typename Kind::cases{});
}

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

// A field's default initialiser: numbers 0, truth values false, an enum class its first case.
template <class Kind>
std::string default_init() {
  if constexpr (std::is_same_v<Kind, Bool>) return " = false";
  else if constexpr (std::is_base_of_v<EnumBase, Kind>) {
    if constexpr (Fieldless<typename Kind::cases>::value) return " = " + host_value<Kind>() + "::" + first_case<Kind>();
    else return "";
  } else if constexpr (std::is_arithmetic_v<c_type<Kind>> && !is_class_v<Kind>) return " = 0";
  else return "";
}

template <class Kind, class Self>
constexpr bool holds() {
  if constexpr (std::is_same_v<Kind, Self>) return true;
  else if constexpr (!std::is_void_v<typename Element<Kind>::type>) return holds<typename Element<Kind>::type, Self>();
  else return false;
}

template <class Kind>
std::string doc_of() {
  if constexpr (requires { Kind::doc; }) return std::string(Kind::doc);
  else return "";
}

template <class Self, class... F>
std::vector<FieldInfo> fields_of(TypeList<F...>) {
  return {FieldInfo{std::string(F::name), host_value<typename F::type>(), default_init<typename F::type>(),
                    std::string(F::doc), holds<typename F::type, Self>()}...};
}

template <class Self, class... C>
std::vector<CaseInfo> cases_of(TypeList<C...>) {
  return {CaseInfo{std::string(C::name), fields_of<Self>(typename C::fields{})}...};
}

template <class Kind>
void collect(std::vector<TypeInfo>& out, std::set<std::string>& seen, bool error);

template <class... F>
void collect_fields(std::vector<TypeInfo>& out, std::set<std::string>& seen, TypeList<F...>) {
  (collect<typename F::type>(out, seen, false), ...);
}

// Adds Kind, after every type it holds, unless it is there already.
template <class Kind>
void collect(std::vector<TypeInfo>& out, std::set<std::string>& seen, bool error) {
  if constexpr (!std::is_void_v<typename Element<Kind>::type>) {
    collect<typename Element<Kind>::type>(out, seen, error);
  } else if constexpr (std::is_base_of_v<RecordBase, Kind> || std::is_base_of_v<EnumBase, Kind>) {
    if (!seen.insert(std::string(Kind::name)).second) return;
    TypeInfo t;
    t.name = std::string(Kind::name);
    t.doc = doc_of<Kind>();
    if constexpr (std::is_base_of_v<RecordBase, Kind>) {
      collect_fields(out, seen, typename Kind::fields{});
      t.fields = fields_of<Kind>(typename Kind::fields{});
    } else {
      [&]<class... C>(TypeList<C...>) {
        (collect_fields(out, seen, typename C::fields{}), ...);
      }(typename Kind::cases{});
      t.cases = cases_of<Kind>(typename Kind::cases{});
      t.form = error ? TypeInfo::Form::Error
                     : Fieldless<typename Kind::cases>::value ? TypeInfo::Form::Enum : TypeInfo::Form::Variant;
    }
    out.push_back(std::move(t));
  }
}

template <class Decl, class... A>
void collect_entry(std::vector<TypeInfo>& out, std::set<std::string>& seen, TypeList<A...>) {
  (collect<typename A::type>(out, seen, false), ...);
  collect<typename Decl::result>(out, seen, false);
  if constexpr (!std::is_same_v<typename Decl::error, NoError>) collect<typename Decl::error>(out, seen, true);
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

template <class... D>
std::vector<TypeInfo> types_of(TypeList<D...>) {
  std::vector<TypeInfo> out;
  std::set<std::string> seen;
  (
      [&] {
        if constexpr (!std::is_same_v<D, End>) collect_entry<D>(out, seen, typename D::args{});
      }(),
      ...);
  return out;
}

template <class Classes, class Declarations>
Interface interface_of(std::string_view library) {
  return Interface{std::string(library), classes_of(Classes{}), entries_of(Declarations{}),
                   types_of(Declarations{})};
}

}  // namespace ostrel::abi::gen

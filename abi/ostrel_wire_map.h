// Maps a C++ struct, enum or variant onto a declared record or enumeration, so that each side
// reads and writes it field by field in wire order. Used by the core's and the host's wire
// converters alike; each side brings its own reader and writer, which offer
//   r.template get<Kind>()            the next value of a declared kind
//   r.bad_case(enum_name, index)      [[noreturn]], for a case index that names no case
//   w.template put<Kind>(value)       appends a value of a declared kind
// Member types are checked against the declared field kinds at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "ostrel_interface.h"

namespace ostrel::abi {

template <auto... M>
struct Members {
  static constexpr std::size_t size = sizeof...(M);
};

namespace detail {

template <class L, std::size_t I>
struct At;
template <class H, class... T>
struct At<TypeList<H, T...>, 0> {
  using type = H;
};
template <class H, class... T, std::size_t I>
struct At<TypeList<H, T...>, I> : At<TypeList<T...>, I - 1> {};

template <class L, std::size_t I>
using field_kind = typename At<L, I>::type::type;

template <class Kind, class R, class Dst>
void read_into(R& r, Dst& dst) {
  using Got = decltype(r.template get<Kind>());
  static_assert(std::is_same_v<Dst, Got>, "member type does not match the declared field");
  dst = r.template get<Kind>();
}

template <class Fields, auto... M, class R, class T>
void read_members(R& r, T& t, Members<M...>) {
  static_assert(Fields::size == sizeof...(M), "member count does not match the declared fields");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (read_into<field_kind<Fields, I>>(r, t.*M), ...);
  }(std::make_index_sequence<sizeof...(M)>{});
}

template <class Fields, auto... M, class W, class T>
void write_members(W& w, const T& t, Members<M...>) {
  static_assert(Fields::size == sizeof...(M), "member count does not match the declared fields");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (w.template put<field_kind<Fields, I>>(t.*M), ...);
  }(std::make_index_sequence<sizeof...(M)>{});
}

// The members of an aggregate with exactly N of them, as references in declaration order.
#define OSTREL_ABI_TIE(count, ...)                                               \
  template <class T>                                                             \
  auto tie_members(T& t, std::integral_constant<std::size_t, count>) {           \
    auto& [__VA_ARGS__] = t;                                                     \
    return std::tie(__VA_ARGS__);                                                \
  }
OSTREL_ABI_TIE(1, a)
OSTREL_ABI_TIE(2, a, b)
OSTREL_ABI_TIE(3, a, b, c)
OSTREL_ABI_TIE(4, a, b, c, d)
OSTREL_ABI_TIE(5, a, b, c, d, e)
OSTREL_ABI_TIE(6, a, b, c, d, e, f)
OSTREL_ABI_TIE(7, a, b, c, d, e, f, g)
OSTREL_ABI_TIE(8, a, b, c, d, e, f, g, h)
OSTREL_ABI_TIE(9, a, b, c, d, e, f, g, h, i)
OSTREL_ABI_TIE(10, a, b, c, d, e, f, g, h, i, j)
OSTREL_ABI_TIE(11, a, b, c, d, e, f, g, h, i, j, k)
OSTREL_ABI_TIE(12, a, b, c, d, e, f, g, h, i, j, k, l)
OSTREL_ABI_TIE(13, a, b, c, d, e, f, g, h, i, j, k, l, m)
OSTREL_ABI_TIE(14, a, b, c, d, e, f, g, h, i, j, k, l, m, n)
#undef OSTREL_ABI_TIE
template <std::size_t N, class T>
auto members_of(T& t) {
  return tie_members(t, std::integral_constant<std::size_t, N>{});
}

template <class Abi, class R>
int32_t read_case_index(R& r) {
  int32_t index = r.template get<Int32>();
  if (index < 1 || index > Abi::case_count) r.bad_case(Abi::name, index);
  return index;
}

template <class Abi, std::size_t I>
using case_fields = typename At<typename Abi::cases, I>::type::fields;

}  // namespace detail

// A struct whose members are the record's fields, in wire order.
template <class Abi, class T, auto... M>
struct RecordOf {
  static_assert(std::is_base_of_v<RecordBase, Abi>);
  using type = T;
  template <class R>
  static T read(R& r) {
    T t{};
    detail::read_members<typename Abi::fields>(r, t, Members<M...>{});
    return t;
  }
  template <class W>
  static void write(W& w, const T& t) {
    detail::write_members<typename Abi::fields>(w, t, Members<M...>{});
  }
};

// A struct whose members are exactly the record's fields, in wire order: no list of members to
// keep in step, so a field added to the record and to the struct is mapped.
template <class Abi, class T>
struct FieldsOf {
  static_assert(std::is_base_of_v<RecordBase, Abi>);
  using type = T;
  static constexpr std::size_t N = Abi::fields::size;
  template <class R>
  static T read(R& r) {
    T t{};
    auto members = detail::members_of<N>(t);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (detail::read_into<detail::field_kind<typename Abi::fields, I>>(r, std::get<I>(members)), ...);
    }(std::make_index_sequence<N>{});
    return t;
  }
  template <class W>
  static void write(W& w, const T& t) {
    const auto members = detail::members_of<N>(t);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (w.template put<detail::field_kind<typename Abi::fields, I>>(std::get<I>(members)), ...);
    }(std::make_index_sequence<N>{});
  }
};

// A C++ enum whose enumerators are the cases, in order, valued 0, 1, 2 ... (no case fields).
template <class Abi, class E>
struct EnumOf {
  static_assert(std::is_base_of_v<EnumBase, Abi> && std::is_enum_v<E>);
  using type = E;
  template <class R>
  static E read(R& r) {
    return static_cast<E>(detail::read_case_index<Abi>(r) - 1);
  }
  template <class W>
  static void write(W& w, E e) {
    w.template put<Int32>(static_cast<int32_t>(e) + 1);
  }
};

// A std::variant whose alternatives are the cases, in order; CaseMembers... lists, per case,
// the members of that alternative that carry the case's fields.
template <class Abi, class V, class... CaseMembers>
struct VariantOf {
  static_assert(std::is_base_of_v<EnumBase, Abi>);
  static_assert(sizeof...(CaseMembers) == Abi::case_count && std::variant_size_v<V> == Abi::case_count,
                "one alternative and one member list per case");
  using type = V;
  template <class R>
  static V read(R& r) {
    const int32_t index = detail::read_case_index<Abi>(r);
    V v;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == static_cast<int32_t>(I) + 1 ? (read_case<I>(r, v, CaseMembers{}), true) : false) || ...);
    }(std::make_index_sequence<sizeof...(CaseMembers)>{});
    return v;
  }
  template <class W>
  static void write(W& w, const V& v) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((v.index() == I ? (write_case<I>(w, v, CaseMembers{}), true) : false) || ...);
    }(std::make_index_sequence<sizeof...(CaseMembers)>{});
  }

 private:
  template <std::size_t I, class R, class M>
  static void read_case(R& r, V& v, M members) {
    auto& alt = v.template emplace<I>();
    detail::read_members<detail::case_fields<Abi, I>>(r, alt, members);
  }
  template <std::size_t I, class W, class M>
  static void write_case(W& w, const V& v, M members) {
    w.template put<Int32>(static_cast<int32_t>(I) + 1);
    detail::write_members<detail::case_fields<Abi, I>>(w, std::get<I>(v), members);
  }
};

// A struct with a kind member (a C++ enum valued 0, 1, 2 ... in case order) and, per case, the
// members that carry that case's fields.
template <class Abi, class T, auto KindMember, class... CaseMembers>
struct TaggedOf {
  static_assert(std::is_base_of_v<EnumBase, Abi>);
  static_assert(sizeof...(CaseMembers) == Abi::case_count, "one member list per case");
  using type = T;
  using Kind = std::remove_cvref_t<decltype(std::declval<T&>().*KindMember)>;
  template <class R>
  static T read(R& r) {
    const int32_t index = detail::read_case_index<Abi>(r);
    T t{};
    t.*KindMember = static_cast<Kind>(index - 1);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == static_cast<int32_t>(I) + 1
                  ? (detail::read_members<detail::case_fields<Abi, I>>(r, t, CaseMembers{}), true)
                  : false) ||
             ...);
    }(std::make_index_sequence<sizeof...(CaseMembers)>{});
    return t;
  }
  template <class W>
  static void write(W& w, const T& t) {
    const auto index = static_cast<std::size_t>(t.*KindMember);
    w.template put<Int32>(static_cast<int32_t>(index) + 1);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == I ? (detail::write_members<detail::case_fields<Abi, I>>(w, t, CaseMembers{}), true)
                         : false) ||
             ...);
    }(std::make_index_sequence<sizeof...(CaseMembers)>{});
  }
};

}  // namespace ostrel::abi

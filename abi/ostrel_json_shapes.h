// The JSON objects the records facades pass as text (a record, an open conflict, a revision, a
// journal), declared once: each shape lists its keys in the order the core writes them, with the
// kind of each value. The core's writers and the host's readers walk these lists, so a field added
// here and to the structs on both sides is written and read, in its place, with no other edit.
// A struct whose members are exactly a shape's fields, in order, is mapped onto it member by member
// (fields_of); a struct that is not such an aggregate names its members in order itself.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include "ostrel_interface.h"
#include "ostrel_wire_map.h"

namespace ostrel::abi::json {

enum class Kind {
  text,                // a string
  text_or_null,        // a string, or null when absent
  text_or_left_out,    // a string; the key is left out when absent
  integer,             // a signed 64-bit integer
  integer_or_null,     // an integer, or null when absent
  integer_or_left_out, // an integer; the key is left out when absent
  text_list,           // an array of strings
};

template <Name K, Kind V>
struct Key {
  static constexpr std::string_view name = K.view();
  static constexpr Kind kind = V;
};

template <class... Keys>
struct Shape {
  static constexpr std::size_t size = sizeof...(Keys);
  static constexpr std::array<std::string_view, size> names{Keys::name...};
  static constexpr std::array<Kind, size> kinds{Keys::kind...};
  using keys = std::tuple<Keys...>;

  // The place of `name` among the keys; size when it is none of them.
  static constexpr std::size_t index_of(std::string_view name) {
    for (std::size_t i = 0; i < size; ++i)
      if (names[i] == name) return i;
    return size;
  }
};

// Times are milliseconds since 1970 UTC.
using Record = Shape<Key<"id", Kind::text>, Key<"createdAt", Kind::integer>, Key<"updatedAt", Kind::integer>,
                     Key<"deletedAt", Kind::integer_or_null>, Key<"deviceId", Kind::text_or_left_out>,
                     Key<"lamport", Kind::integer_or_left_out>, Key<"body", Kind::text>,
                     Key<"title", Kind::text_or_null>, Key<"tags", Kind::text_list>,
                     Key<"createdOffset", Kind::integer_or_left_out>>;

using Conflict = Shape<Key<"documentId", Kind::text>, Key<"baseRev", Kind::text_or_null>,
                       Key<"theirsRev", Kind::text>, Key<"detectedAt", Kind::integer>,
                       Key<"resolvedAt", Kind::integer_or_null>>;

using Revision = Shape<Key<"rev", Kind::text>, Key<"documentId", Kind::text>, Key<"parentRev", Kind::text_or_null>,
                       Key<"body", Kind::text>, Key<"createdAt", Kind::integer>, Key<"recordedAt", Kind::integer>,
                       Key<"deviceId", Kind::text>, Key<"lamport", Kind::integer>, Key<"origin", Kind::text>>;

using Journal = Shape<Key<"id", Kind::text>, Key<"name", Kind::text>, Key<"createdAt", Kind::integer>,
                      Key<"updatedAt", Kind::integer>, Key<"deletedAt", Kind::integer_or_null>,
                      Key<"deviceId", Kind::text>, Key<"lamport", Kind::integer>>;

// The members of `t`, an aggregate whose members are exactly S's fields in order, as references.
template <class S, class T>
auto fields_of(T& t) {
  return detail::members_of<S::size>(t);
}

// Calls visit(Key, member) for each key of S with the member at the same place in `members`.
template <class S, class Members, class Visit>
void each_field(Members&& members, Visit&& visit) {
  static_assert(std::tuple_size_v<std::remove_cvref_t<Members>> == S::size, "one member per key");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::tuple_element_t<I, typename S::keys>{}, std::get<I>(members)), ...);
  }(std::make_index_sequence<S::size>{});
}

}  // namespace ostrel::abi::json

// Shapes that exist only in tests: an open conflict with one field more than the shipped one,
// what adding a field takes. The core's writer tests write these values to these texts and the
// host's reader tests read the same texts back to the same values, so the field goes round.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ostrel_json_shapes.h"

namespace ostrel::abi::json::testing {

template <class S, class K>
struct Appended;
template <class... Keys, class K>
struct Appended<Shape<Keys...>, K> {
  using type = Shape<Keys..., K>;
};

// The one edit: the shipped conflict and a note, left out when there is none.
using NotedConflict = Appended<Conflict, Key<"note", Kind::text_or_left_out>>::type;

// One noted conflict: its fields as plain values, in the shape's order, and its text.
struct NotedConflictCase {
  std::string_view document_id;
  std::optional<std::string_view> base_rev;
  std::string_view theirs_rev;
  std::int64_t detected_at;
  std::optional<std::int64_t> resolved_at;
  std::optional<std::string_view> note;
  std::string_view json;
};

inline constexpr NotedConflictCase kNotedConflicts[] = {
    {"d", std::nullopt, "t", 5, 6, "seen \xC3\xA9 \"q\"",
     R"({"documentId":"d","baseRev":null,"theirsRev":"t","detectedAt":5,"resolvedAt":6,"note":"seen )"
     "\xC3\xA9" R"( \"q\""})"},
    {"d", "b", "t", -9223372036854775807 - 1, std::nullopt, std::nullopt,
     R"({"documentId":"d","baseRev":"b","theirsRev":"t","detectedAt":-9223372036854775808,"resolvedAt":null})"},
};

}  // namespace ostrel::abi::json::testing

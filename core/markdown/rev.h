// Revision ids: "sha256:" and the lower-case hex SHA-256 of an entry's canonical content
// (id, creation instant in UTC, body without trailing blanks and trailing line feeds).
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace ostrel::markdown {

struct RevContent {
  std::string_view id;
  std::string_view created_at;  // RFC 3339 with an explicit zone
  std::string_view body;
};

struct RevError {
  enum class Kind { MissingTimezone, InvalidInstant };
  Kind kind;
  std::string created_at;  // the refused text, unchanged

  std::string message() const;
  bool operator==(const RevError&) const = default;
};

Result<std::string, RevError> compute_rev(const RevContent& content);

// --- Library-internal -------------------------------------------------------

Result<std::string, RevError> canonicalize_content(const RevContent& content);
std::string sha256_hex(std::string_view bytes);

}  // namespace ostrel::markdown

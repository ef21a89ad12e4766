/*
 * Describes a RevError as text, putting a backslash before each quote or backslash in createdAt so
 * the closing quote stays recognisable.
 */
#include "OstrelCore/ostrel_markdown.h"

namespace ostrel::binding::markdown {

std::string RevError::description() const {
  std::string text = kind == Kind::MissingTimezone ? "RevError.MissingTimezone" : "RevError.InvalidInstant";
  text += "(createdAt: \"";
  for (char c : createdAt) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\")";
}

}  // namespace ostrel::binding::markdown

// Tokens written as "class:text|class:text" for readable expectations.
#pragma once

#include <QStringList>
#include <ostream>
#include <string>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"

namespace ostrel::shell {

// gtest finds this by argument-dependent lookup, so it sits in ostrel::shell and not in the
// testing namespace.
inline void PrintTo(const Utf16Range& r, std::ostream* os) { *os << "{" << r.location << ", " << r.length << "}"; }

}  // namespace ostrel::shell

namespace ostrel::shell::testing {

inline std::string tokenText(QStringView text, const std::vector<CodeToken>& tokens) {
  QStringList parts;
  // mid() clamps to the text, so a token reaching past the end gives a shortened piece and not an
  // assertion.
  for (const CodeToken& t : tokens)
    parts << rawValue(t.kind).toString() + u':' + text.mid(t.range.location, t.range.length).toString();
  return parts.join(u'|').toStdString();
}

}  // namespace ostrel::shell::testing

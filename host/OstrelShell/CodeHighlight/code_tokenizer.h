// A small hand-written scanner that gives the code of a fenced block its syntax classes.
//
// Three variants: C-like (JavaScript, TypeScript, Python, Rust, Bash, Swift), markup (HTML, XML) and
// YAML. One forward pass over the UTF-16 units with a few units of look-ahead; never fails and never
// reads past the text. Tokens are non-empty, in text order and never overlap; text no rule claims
// gets no token. Unterminated strings, comments and tags run to the end of the text.
#pragma once

#include <QStringView>
#include <vector>

#include "OstrelShell/CodeHighlight/code_language.h"

namespace ostrel::shell {

// The palette gives each class its colour. No scanner produces `invalid`.
enum class CodeTokenClass {
  keyword,
  string,
  comment,
  number,
  type,
  tag,
  attr,
  prop,
  funcName,
  def,
  punct,
  meta,
  invalid
};

// "keyword", "string", "comment", "number", "type", "tag", "attr", "prop", "func", "def", "punct",
// "meta", "invalid".
QStringView rawValue(CodeTokenClass kind);

// A range of UTF-16 units.
struct Utf16Range {
  qsizetype location = 0;
  qsizetype length = 0;

  qsizetype end() const { return location + length; }
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct CodeToken {
  Utf16Range range;
  CodeTokenClass kind = CodeTokenClass::keyword;

  friend bool operator==(const CodeToken&, const CodeToken&) = default;
};

namespace CodeTokenizer {

// The tokens of `code` in `language`, ranges in UTF-16 units of `code`.
std::vector<CodeToken> tokenize(QStringView code, CodeLanguage language);

}  // namespace CodeTokenizer

}  // namespace ostrel::shell

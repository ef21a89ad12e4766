/*
 * Translates between the language enumeration and text in two separate ways. Display names map one
 * to one in both directions and must match exactly, while the words written after a fence go
 * through a table in which several aliases lead to one language. A new language needs an entry in
 * the enumeration, in the list of all languages, in the display names and in the alias table.
 */
#include "OstrelShell/CodeHighlight/code_language.h"

#include <QString>

namespace ostrel::shell {
namespace {

struct Alias {
  QStringView name;
  CodeLanguage language;
};

constexpr Alias kAliases[] = {
    {u"javascript", CodeLanguage::javascript},
    {u"js", CodeLanguage::javascript},
    {u"jsx", CodeLanguage::javascript},
    {u"mjs", CodeLanguage::javascript},
    {u"cjs", CodeLanguage::javascript},
    {u"typescript", CodeLanguage::typescript},
    {u"ts", CodeLanguage::typescript},
    {u"tsx", CodeLanguage::typescript},
    {u"html", CodeLanguage::html},
    {u"htm", CodeLanguage::html},
    {u"xml", CodeLanguage::xml},
    {u"svg", CodeLanguage::xml},
    {u"xsl", CodeLanguage::xml},
    {u"plist", CodeLanguage::xml},
    {u"yaml", CodeLanguage::yaml},
    {u"yml", CodeLanguage::yaml},
    {u"python", CodeLanguage::python},
    {u"py", CodeLanguage::python},
    {u"rust", CodeLanguage::rust},
    {u"rs", CodeLanguage::rust},
    {u"bash", CodeLanguage::bash},
    {u"sh", CodeLanguage::bash},
    {u"zsh", CodeLanguage::bash},
    {u"shell", CodeLanguage::bash},
    {u"swift", CodeLanguage::swift},
};

}  // namespace

QStringView rawValue(CodeLanguage language) {
  switch (language) {
    case CodeLanguage::javascript: return u"JavaScript";
    case CodeLanguage::typescript: return u"TypeScript";
    case CodeLanguage::html: return u"HTML";
    case CodeLanguage::xml: return u"XML";
    case CodeLanguage::yaml: return u"YAML";
    case CodeLanguage::python: return u"Python";
    case CodeLanguage::rust: return u"Rust";
    case CodeLanguage::bash: return u"Bash";
    case CodeLanguage::swift: return u"Swift";
  }
  // Reached only by a value outside the enumeration; with no default above, a compiler can warn
  // when an enumerator has no name.
  return {};
}

std::optional<CodeLanguage> codeLanguageFromRawValue(QStringView raw) {
  for (CodeLanguage language : kAllCodeLanguages)
    if (rawValue(language) == raw) return language;
  return std::nullopt;
}

std::optional<CodeLanguage> matchCodeLanguage(QStringView info) {
  if (info.isEmpty()) return std::nullopt;
  // Only the input is lowered, so an alias written with a capital in the table would never match.
  const QString lowered = info.toString().toLower();
  for (const Alias& alias : kAliases)
    if (alias.name == lowered) return alias.language;
  return std::nullopt;
}

}  // namespace ostrel::shell

// The languages of fenced code blocks that get syntax colours.
#pragma once

#include <QStringView>
#include <array>
#include <optional>

namespace ostrel::shell {

enum class CodeLanguage { javascript, typescript, html, xml, yaml, python, rust, bash, swift };

inline constexpr std::array<CodeLanguage, 9> kAllCodeLanguages = {
    CodeLanguage::javascript, CodeLanguage::typescript, CodeLanguage::html, CodeLanguage::xml,   CodeLanguage::yaml,
    CodeLanguage::python,     CodeLanguage::rust,       CodeLanguage::bash, CodeLanguage::swift,
};

// The display name: "JavaScript", "TypeScript", "HTML", "XML", "YAML", "Python", "Rust", "Bash", "Swift".
QStringView rawValue(CodeLanguage language);

// The language whose display name is exactly `raw`.
std::optional<CodeLanguage> codeLanguageFromRawValue(QStringView raw);

// The language a fence's info word names, case-insensitively, aliases included ("js", "yml", "sh", ...);
// none for an empty or unknown word.
std::optional<CodeLanguage> matchCodeLanguage(QStringView info);

}  // namespace ostrel::shell

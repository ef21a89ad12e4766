// Facet pills: in task capture a facet token the capture parser understands ("!fri", "~90m") is
// shown as one object replacement character (U+FFFC) painted as a rounded pill. The character's
// format carries the raw token, and every reader of the source puts the token back
// (MarkdownHighlighter::rawSource), so a pill never reaches the caller or the core.
#pragma once

#include <QChar>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextDocument>
#include <optional>
#include <vector>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

inline constexpr int facetPillObjectType = QTextFormat::UserObject + 1;
// The raw token a pill stands for (QString). Only pill characters carry it.
inline constexpr int facetRawTokenProperty = QTextFormat::UserProperty + 1;
// The pill's image (QImage), painted in place of the character.
inline constexpr int facetPillImageProperty = QTextFormat::UserProperty + 2;

// What a pill shows: "!due Fri".
struct FacetLabel {
  QChar sigil;
  QString marker;  // "due", "defer", "estimate" or "energy"
  QString value;
  friend bool operator==(const FacetLabel&, const FacetLabel&) = default;
};

namespace FacetLabelResolver {
// None for an empty token, an unknown sigil, a sigil alone, or a value the parser cannot read.
std::optional<FacetLabel> resolve(QStringView token, qint64 nowMs);
}  // namespace FacetLabelResolver

namespace FacetPillSubstitution {

// The sigil and marker in the accent at 65 %, a space and the value in the accent, in the code
// face, on an accent-tint rounded rectangle outlined in accent-soft.
QImage pillImage(const FacetLabel& label, Fairglow::Scheme scheme);

// The format of the one character of a pill standing for `token`.
QTextCharFormat pillFormat(const QString& token, const FacetLabel& label, Fairglow::Scheme scheme);

// Lets `document`'s layout paint pill characters; registering twice is harmless.
void registerPainter(QTextDocument& document);

// One object replacement character of a document. One that is no pill (pasted or loaded) stands
// for the empty token, so it never reaches the source either and the next restyle drops it.
struct PillChar {
  qsizetype position = 0;  // UTF-16, in the document
  QString token;
  QString description;  // "!due Fri"; empty for a character that is no pill
};

// Every object replacement character of `document`, in text order.
std::vector<PillChar> pillChars(const QTextDocument& document);

}  // namespace FacetPillSubstitution

}  // namespace ostrel::shell

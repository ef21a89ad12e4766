// A short markdown text rendered for display only, as the rich text of a selectable QLabel.
//
// Only inline markup is read: code spans, emphasis, strong, strikethrough, links, autolinks and
// backslash escapes. Block markers, line breaks and every other white space stay as written.
// Hashtags are tinted and may link to "bwtag://" followed by the tag's lower-case name; a hashtag
// inside a code span is left alone. Every piece of the user's text is HTML-escaped, so a body
// holding "<b>" shows those three characters.
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <vector>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell::MarkdownInline {

inline constexpr QStringView kTagScheme = u"bwtag://";

// One stretch of shown characters with one style.
struct InlineRun {
  QString text;  // as shown, markup removed
  bool strong = false;
  bool emphasis = false;
  bool strikethrough = false;
  bool code = false;
  bool hashtag = false;  // drawn in the accent colour
  QString link;          // the link target; empty for none

  friend bool operator==(const InlineRun&, const InlineRun&) = default;
};

// The runs of `text`, in order; their texts joined are the shown text. Never fails: markup that
// does not close is shown as written.
std::vector<InlineRun> parse(QStringView text);

// Marks the hashtags the core finds in the shown text, linking each to kTagScheme + its name when
// `link` is true. Hashtags inside code spans, and those whose offsets do not fall in the text,
// stay as they are.
void tintHashtags(std::vector<InlineRun>& runs, bool link);

// Rich text of the runs: the whole in `base`, hashtags and links in `accent`, white space kept.
QString toHtml(const std::vector<InlineRun>& runs, const QColor& base, const QColor& accent);

// parse, tintHashtags and toHtml with the colours of the current scheme.
QString render(QStringView text, Fairglow::ColorName base, Fairglow::ColorName accent, bool linkHashtags);

// The tag of a link made by tintHashtags: the raw link text after kTagScheme, so no URL parsing
// changes it. Empty for any other link, and for the scheme alone.
QString tagOfLink(QStringView link);

}  // namespace ostrel::shell::MarkdownInline

// User text the chrome shows as a name (journal and workspace names, tags): set apart from the
// direction of the text around it, and cut with an ellipsis where the layout has no room. Only the
// shown form changes; the name itself is kept as given.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace ostrel::shell {

// The name between a first-strong isolate (U+2068) and its pop (U+2069), without the marks of
// direction it holds (embeddings, overrides, isolates and their ends), which would turn its own
// letters or reach the text around it: "\u202Eevil" reads "evil". A name all of whose characters
// run left to right, as the chrome does, shows the same without the isolate and is given back as
// it is.
QString isolatedName(const QString& name);

// The name cut at its end to at most `width` pixels of `metrics`, then isolated.
QString shownName(const QString& name, const QFontMetrics& metrics, int width);

// As shownName, for a menu item's text: an "&" shows as itself, not as a mnemonic.
QString menuItemName(const QString& name, const QFontMetrics& metrics, int width);

}  // namespace ostrel::shell

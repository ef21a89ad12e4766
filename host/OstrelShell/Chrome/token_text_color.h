// Text colours given by design token, kept on the widget so that a view can take them again from
// the scheme shown when the appearance changes (internal to this area).
#pragma once

#include "OstrelShell/Fairglow/fairglow.h"

class QEvent;
class QWidget;

namespace ostrel::shell::chrome {

// Sets the widget's text colours (window text and text, a clear base) to the token at `opacity`.
void setTokenTextColor(QWidget* widget, Fairglow::ColorName name, double opacity = 1);
// Sets every token text colour under `root`, itself included, again from the current scheme.
void refreshTokenTextColors(QWidget* root);
// True for the events by which a widget learns that the palette, and so the scheme, changed.
bool isAppearanceChange(const QEvent* event);

}  // namespace ostrel::shell::chrome

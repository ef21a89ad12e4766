// The excerpt of a search hit with its matches emphasised. The core wraps each match in "<mark>" and
// "</mark>"; those markers become emphasised runs and are not shown. Everything else in the
// excerpt is the user's own text and is shown literally, whatever markup it holds, line breaks
// included. At most two lines show; a longer excerpt ends its second line in "…" where it is cut.
// The label keeps the excerpt as rich text for screen readers, but sizes and draws it from a plain
// text layout, remembered per width: a list of hits asks each excerpt its height many times.
#pragma once

#include <QHash>
#include <QLabel>
#include <QList>
#include <QString>

namespace ostrel::shell {

struct SnippetRun {
  QString text;
  bool marked = false;

  friend bool operator==(const SnippetRun&, const SnippetRun&) = default;
};

class SnippetText : public QLabel {
  Q_OBJECT

 public:
  // `size` is the font size of the whole excerpt, in device-independent pixels.
  SnippetText(const QString& snippet, double size, QWidget* parent = nullptr);

  const QString& snippet() const { return snippet_; }
  void setSnippet(const QString& snippet);

  // One left-to-right pass: each "<mark>" up to the first "</mark>" after it is a marked run. An
  // unclosed "<mark>" is dropped and what follows is plain; a stray "</mark>", a "<mark>" inside a
  // run and markers in another letter case stay as literal text. Empty plain runs are left out.
  static QList<SnippetRun> runs(const QString& snippet);

  // The runs as rich text: every run HTML-escaped with its line breaks kept, marked runs semibold
  // in the accent colour of the current scheme. Plain runs take the label's own font and colour.
  static QString attributed(const QString& snippet, double size);

  // The runs that fit in `maxLines` lines of `width` in `font`: all of them when they fit, else the
  // longest beginning that fits with a plain "…" after it (white space before it dropped).
  static QList<SnippetRun> fitted(const QString& snippet, double size, const QFont& font, int width,
                                  int maxLines = 2);

  // What is drawn at the label's current width.
  const QList<SnippetRun>& shownRuns() const;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  QString snippet_;
  double size_;
  mutable QList<SnippetRun> shown_;  // fitted to shownWidth_
  mutable int shownWidth_ = -1;      // -1: to be fitted again
  mutable QHash<int, int> heights_;  // by width
};

}  // namespace ostrel::shell

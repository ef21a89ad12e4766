// The excerpt of a search hit with its matches emphasised. The core wraps each match in "<mark>" and
// "</mark>"; those markers become emphasised runs and are not shown. Everything else in the
// excerpt is the user's own text and is shown literally, whatever markup it holds.
#pragma once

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

  // The runs as rich text: every run HTML-escaped, marked runs semibold in the accent colour of
  // the current scheme. Plain runs take the label's own font and colour.
  static QString attributed(const QString& snippet, double size);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  QString snippet_;
  double size_;
};

}  // namespace ostrel::shell

// Restyles the whole text of a document from the editor core's highlight spans.
//
// Styles are layout formats of the document's blocks: a restyle never changes the text, never
// records an undo step and never emits contentsChange, so the caret and selection stay as they are.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <chrono>
#include <memory>

#include "OstrelShell/Editor/markdown_editor_mode.h"
#include "OstrelShell/Editor/settle_timer.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

class MarkdownHighlighter : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds settleDelay{150};

  // `timer` defaults to a QTimer; the document is held weakly.
  explicit MarkdownHighlighter(QTextDocument* document, std::unique_ptr<SettleTimer> timer = nullptr,
                               QObject* parent = nullptr);

  MarkdownEditorMode mode() const { return mode_; }
  void setMode(MarkdownEditorMode mode) { mode_ = mode; }
  bool taskCapture() const { return taskCapture_; }
  void setTaskCapture(bool on) { taskCapture_ = on; }
  Fairglow::Scheme scheme() const { return scheme_; }
  void setScheme(Fairglow::Scheme scheme) { scheme_ = scheme; }
  bool isStyling() const { return isStyling_; }

  // Restyle after the settle delay; every call replaces the pending one.
  void schedule();
  // Restyle at once, dropping the pending delayed restyle.
  void highlightNow();
  void cancel();

  // The markdown source the document holds: blocks joined by "\n", every other character as is.
  static QString rawSource(const QTextDocument& document);

 signals:
  void restyled();

 private:
  void apply(const QString& source);

  QPointer<QTextDocument> document_;
  std::unique_ptr<SettleTimer> timer_;
  MarkdownEditorMode mode_ = MarkdownEditorMode::visual;
  bool taskCapture_ = false;
  Fairglow::Scheme scheme_ = Fairglow::Scheme::light;
  bool isStyling_ = false;
};

}  // namespace ostrel::shell

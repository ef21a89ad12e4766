// Restyles the whole text of a document from the editor core's highlight spans.
//
// Character styles are layout formats of the document's blocks, so they never change the text.
// Line heights are block formats, and in task capture facet tokens turn into pills and back
// (facet_pills.h); those edits are made only where something changes, and quietly (quiet_edit.h):
// no change signal, never a change of the source. The selection of the text view, if one is set,
// stays at the same place of the raw source.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include "OstrelBinding/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/facet_pills.h"
#include "OstrelShell/Editor/markdown_editor_mode.h"
#include "OstrelShell/Editor/scalar_offset.h"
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
  void setScheme(Fairglow::Scheme scheme) {
    if (scheme != scheme_) formats_.clear();
    scheme_ = scheme;
  }
  bool isStyling() const { return isStyling_; }
  // The view whose selection a restyle reads and restores (held weakly). Without one, no token
  // is held back from becoming a pill.
  void setTextView(QTextEdit* view) { view_ = view; }

  // Restyle after the settle delay; every call replaces the pending one.
  void schedule();
  // What the settle delay runs, at once: a restyle unless no edit came since the last one.
  void settleNow();
  // Restyle at once, dropping the pending delayed restyle.
  void highlightNow();
  void cancel();

  // The markdown source the document holds: blocks joined by "\n", every pill as its raw token,
  // every other character as is. Every reader of an editor's text goes through here.
  static QString rawSource(const QTextDocument& document);

  // Turns every pill back into its raw token (quietly) and returns the text, now the raw source.
  static QString revertSubstitutions(QTextDocument& document);
  // Turns the tokens at `candidates` (UTF-16 ranges of the raw source the document holds) into
  // pills, except a token the selection touches and one the capture parser cannot read.
  static void substituteFacetPills(const std::vector<Utf16Range>& candidates, Utf16Range selection,
                                   QTextDocument& document, Fairglow::Scheme scheme, qint64 nowMs);
  // A caret in the document to the raw source: every pill counts as its token's length.
  static qsizetype rawOffset(qsizetype storageOffset, const QTextDocument& document);
  // A caret in the raw source to the document; one inside a pill's token lands after the pill.
  static qsizetype storageOffset(qsizetype rawOffset, const QTextDocument& document);

  struct PlannedPill {
    Utf16Range range;  // of the raw source
    QString token;
    FacetLabel label;
  };
  // The candidates that become pills, in text order.
  static std::vector<PlannedPill> planPills(const std::vector<Utf16Range>& candidates, Utf16Range selection,
                                            QStringView source, qint64 nowMs);
  // Replaces each planned token of the document, which holds the raw source, with its pill.
  static void insertPills(const std::vector<PlannedPill>& planned, QTextDocument& document,
                          Fairglow::Scheme scheme);

 signals:
  void restyled();

 private:
  // Styles the document, which holds `source` with the tokens at `pills` turned into pills.
  void apply(const QString& source, const Utf16PrefixIndex& index,
             const std::vector<binding::editor::HighlightSpan>& spans,
             const std::vector<Utf16Range>& candidates, const std::vector<Utf16Range>& pills);

  QPointer<QTextDocument> document_;
  QPointer<QTextEdit> view_;
  std::unique_ptr<SettleTimer> timer_;
  MarkdownEditorMode mode_ = MarkdownEditorMode::visual;
  bool taskCapture_ = false;
  Fairglow::Scheme scheme_ = Fairglow::Scheme::light;
  bool isStyling_ = false;
  int styledRevision_ = -1;  // the document's revision when the last restyle ended
  // Formats made once per scheme: building fonts is the costly part of a restyle, and shared
  // formats make an unchanged block cheap to recognise.
  std::unordered_map<int, QTextCharFormat> formats_;
};

}  // namespace ostrel::shell

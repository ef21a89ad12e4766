// The shell's capture input: the compact markdown editor with a placeholder, an optional glyph
// chip, optional trailing meta and, in task mode, a rail of ghost facets.
//
// In task mode Return commits (committed()); in note mode Return breaks the line and the host adds
// its own commit shortcut. The caller owns the text: the field reports the user's typing
// (textChanged) and shows outside changes (setText), and never changes the text by itself.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

#include "OstrelShell/Editor/markdown_editor.h"
#include "platform/clock.h"

namespace ostrel::shell {

class GhostFacetRail;
class LiveStamp;

class CaptureField : public QWidget {
  Q_OBJECT

 public:
  enum class CaptureMode { task, note };
  enum class Prominence { inline_, panel };  // only the placeholder's size differs

  struct TrailingMeta {
    enum class Kind { none, destination, liveStamp };
    Kind kind = Kind::none;
    QString destination;  // destination only
    static TrailingMeta none() { return {}; }
    static TrailingMeta toDestination(const QString& name) { return {Kind::destination, name}; }
    static TrailingMeta liveStamp() { return {Kind::liveStamp, {}}; }
    friend bool operator==(const TrailingMeta& a, const TrailingMeta& b) {
      return a.kind == b.kind && (a.kind != Kind::destination || a.destination == b.destination);
    }
  };

  CaptureField(CaptureMode mode, const QString& text, Prominence prominence, bool showsGlyph,
               TrailingMeta trailingMeta, MarkdownEditorMode editorMode,
               std::optional<QString> accessibilityIdentifier, qint64 focusToken, QWidget* parent = nullptr,
               ostrel::platform::NowMs now = ostrel::platform::wallClockMs);

  CaptureMode mode() const { return mode_; }
  QString text() const { return editor_->markdown(); }
  // An outside change of the text (the caller's value); the echo of the user's typing does nothing.
  void setText(const QString& text);
  // A value other than the last one seen asks for keyboard focus.
  void setFocusToken(qint64 token);
  void setEditorMode(MarkdownEditorMode mode);

  MarkdownEditor* editor() const { return editor_; }
  QLabel* placeholder() const { return placeholder_; }
  QLabel* glyph() const { return glyph_; }  // null unless shown
  QWidget* trailing() const { return trailing_; }  // null for none
  GhostFacetRail* facetRail() const { return rail_; }  // null in note mode

  // "Capture a task…" or "Write between the things that matter…".
  static QString placeholderText(CaptureMode mode);

 signals:
  void textChanged(const QString& text);
  void focusChanged(bool focused);
  void committed();  // Return in task mode

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // the editor's viewport resized

 private:
  void textDidChange();
  void fitEditorHeight();
  void fitPlaceholder();  // wraps it to the viewport's width

  CaptureMode mode_;
  MarkdownEditor* editor_;
  QLabel* placeholder_;
  QLabel* glyph_ = nullptr;
  QWidget* trailing_ = nullptr;
  GhostFacetRail* rail_ = nullptr;
  ostrel::platform::NowMs now_;
  qint64 focusToken_;
  int minEditorHeight_;
  int maxEditorHeight_;
};

}  // namespace ostrel::shell

// The shell's segmented control: a rounded pill holding a row of segments, each a glyph and a
// label, one of which may be selected. It keeps no choice of its own: a click on any segment,
// the selected one too, is reported by the segment's id, and the caller sets the selection.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

class EditorModeToggle : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    int id = 0;
    QString label;   // shown, and the segment's accessible name
    QString symbol;  // a glyph before the label; may be empty
  };

  EditorModeToggle(QList<Segment> segments, int selection, QWidget* parent = nullptr);

  int selection() const { return selection_; }
  // An id no segment has shows every segment unselected.
  void setSelection(int id);

  // The segment button of `id`; checked exactly while its segment is selected, also while the
  // control is disabled. Null for an unknown id.
  QAbstractButton* button(int id) const;
  // The colour of a segment's glyph and label: accent when selected, fg-muted otherwise, fg-faint
  // for every segment while the control is disabled.
  Fairglow::ColorName foreground(int id) const;
  // Whether the segment sits on the selected pill with its shadow: selected and enabled.
  bool showsPill(int id) const;

 signals:
  void selected(int id);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyState();

  QList<Segment> segments_;
  QList<QAbstractButton*> buttons_;
  int selection_;
};

}  // namespace ostrel::shell

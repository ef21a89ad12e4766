// One line of a sidebar section: a leading icon, dot or disclosure chevron, a
// one-line label, and a trailing count, time or source tag, with selected and
// hover highlights. The caller owns the selection: a click only emits clicked().
// An interactive row is a button: it takes the focus, shows the focus ring, and
// Return or Space press it. The arrow keys are left to the row's owner.
#pragma once

#include "OstrelShell/Fairglow/fairglow.h"

#include <QAbstractButton>
#include <QIcon>
#include <variant>

class QPainter;

namespace ostrel::shell {

class SidebarRow : public QAbstractButton {
  Q_OBJECT

 public:
  struct Icon {
    QIcon icon;  // drawn tinted in the row's icon colour
  };
  struct Dot {
    Fairglow::ColorName color;
  };
  struct Disclosure {
    bool expanded = false;
  };
  using Leading = std::variant<Icon, Dot, Disclosure>;

  // Texts compare by Unicode canonical equivalence.
  struct Count {
    qint64 value = 0;
    friend bool operator==(const Count&, const Count&) = default;
  };
  struct Time {
    QString text;
    friend bool operator==(const Time& a, const Time& b);
  };
  struct SourceTag {
    QString text;
    friend bool operator==(const SourceTag& a, const SourceTag& b);
  };
  using Trailing = std::variant<std::monostate, Count, Time, SourceTag>;  // monostate: none

  struct Fields {
    Leading leading{};
    QString label{};
    bool serifItalic = false;
    bool muted = false;
    Trailing trailing{};
    bool selected = false;
    double indent = 0;  // extra leading inset for nesting
    bool interactive = true;
  };

  // Where each part stands for the row's current size.
  struct Layout {
    QRect highlight;  // the selected or hovered background
    QRect leading;    // 16 by 16
    QRect label;
    QRect trailing;
    QString labelText;  // elided to fit
    QString trailingText;
  };

  // The colours of the row's parts; selection wins over muting.
  struct Colors {
    Fairglow::ColorName icon;
    Fairglow::ColorName label;
    Fairglow::ColorName count;
  };
  static Colors colors(bool selected, bool muted);

  explicit SidebarRow(Fields fields, QWidget* parent = nullptr);

  const Fields& fields() const { return fields_; }
  void setFields(Fields fields);
  bool isSelected() const { return fields_.selected; }
  void setSelected(bool selected);
  bool isHovering() const { return hovering_; }

  Layout layout() const;
  // Where each part of a row of `fields` stands at `size`.
  static Layout layoutFor(const Fields& fields, QSize size);
  // Draws a row of `fields` into `rect` as the widget draws itself: for a list of rows drawn by one
  // widget, which a widget per row or a hidden one rendered per row would cost too much to draw.
  static void paint(QPainter& painter, const Fields& fields, const QRect& rect, bool hovering, bool focused,
                    qreal devicePixelRatio);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // Only an interactive row takes clicks, anywhere inside it.
  bool hitButton(const QPoint& pos) const override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int rowHeight() const;

  Fields fields_;
  bool hovering_ = false;
};

}  // namespace ostrel::shell

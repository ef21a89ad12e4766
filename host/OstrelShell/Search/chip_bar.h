// The views of a chip search field: the row of chips and the list of suggestions. They hold no
// search state; clicks are reported by index or by suggestion, and every text is drawn plain.
#pragma once

#include <QAbstractButton>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Search/chip_search_state.h"

namespace ostrel::shell {

// "−" when negated, then the key label, then the value: #work, −#work, after:2024-05-01.
QString chipText(const QString& label, const QString& value, bool negated);

// One chip: its text toggles, its cross removes.
class ChipView : public QWidget {
  Q_OBJECT

 public:
  ChipView(const QString& label, const QString& value, bool negated, QWidget* parent = nullptr);

  QString text() const { return text_; }
  Fairglow::ColorName textColor() const;
  QAbstractButton* toggleButton() const { return toggle_; }
  QAbstractButton* removeButton() const { return remove_; }

 signals:
  void tapped();
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool negated_;
  QAbstractButton* toggle_;
  QAbstractButton* remove_;
};

// The chips in a horizontal row. While they do not all fit, a thin scroll bar shows under them and
// the wheel, turned either way, moves the row; a chip is cut with an ellipsis rather than be wider
// than the bar, so its remove control can always be brought into view.
class ChipBar : public QScrollArea {
  Q_OBJECT

 public:
  explicit ChipBar(QWidget* parent = nullptr);

  void setChips(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips);
  ChipView* chipAt(int index) const;
  int count() const { return static_cast<int>(views_.size()); }

 signals:
  void cycle(int index);
  void remove(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void fitChips();

  std::vector<ChipView*> views_;
};

// One suggestion, clickable over its whole width.
class SuggestionRow : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SuggestionRow(SearchSuggestion suggestion, QWidget* parent = nullptr);

  const SearchSuggestion& suggestion() const { return suggestion_; }
  // The main text: the completion, or the value with its sigil or key label.
  QString mainText() const;
  // Label then hint of a facet suggestion; none for a value.
  std::vector<QString> detailTexts() const;
  std::optional<QString> countText() const;

  // One text of the row where it is drawn, in the row's coordinates.
  struct Piece {
    QString text;
    QFont font;
    Fairglow::ColorName color;
    QRect rect;
  };
  // The main text, the label and the hint laid out in a row `width` wide, and the row's height.
  std::vector<Piece> pieces(int width, int* height = nullptr) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SearchSuggestion suggestion_;
};

// The suggestions in a vertical scroll area, each row followed by a divider. Its height is the
// caller's to bound.
class SuggestionList : public QScrollArea {
  Q_OBJECT

 public:
  explicit SuggestionList(QWidget* parent = nullptr);

  void setSuggestions(const std::vector<SearchSuggestion>& suggestions);
  SuggestionRow* rowAt(int index) const;
  int count() const { return static_cast<int>(rows_.size()); }
  // The height that shows every row and divider at the list's width.
  int contentHeight() const;

 signals:
  void accepted(const ostrel::shell::SearchSuggestion& suggestion);

 private:
  std::vector<SuggestionRow*> rows_;
};

}  // namespace ostrel::shell

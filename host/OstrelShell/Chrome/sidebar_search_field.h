// The search box at the top of a sidebar: a text field with a magnifier, a
// clear button while there is something to clear, else an optional key cap,
// which gives way while the field is too narrow for the whole placeholder.
// In chip mode the text is a query of the search language: complete operator
// tokens become chips under the field, suggestions show while it has focus,
// and the caller's text is the trimmed composed query.
#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "OstrelShell/Chrome/sidebar_search_chips.h"
#include "OstrelShell/Search/chip_search_state.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace ostrel::shell {

class ChipBar;
class Keycap;
class SuggestionList;

class SidebarSearchField : public QWidget {
  Q_OBJECT

 public:
  // An empty `trailingKeycap` shows no key cap.
  SidebarSearchField(const QString& placeholder, const QString& trailingKeycap,
                     QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  bool isFocused() const;
  QLineEdit* lineEdit() const { return edit_; }

  // Switches to chip mode once, splitting the current text into chips.
  void enableChips(SidebarSearchChips chips);
  bool isChipMode() const { return chips_.has_value(); }
  const ChipSearchState& chipState() const { return state_; }
  ChipBar* chipBar() const { return chipBar_; }
  SuggestionList* suggestionList() const { return suggestionList_; }
  // Chip mode: why the tag names being typed could not be listed; hidden while they could.
  QLabel* tagNote() const { return tagNote_; }

 public slots:
  void focusField();

 signals:
  // Every change, typed, cleared or set by the caller.
  void textChanged(const QString& text);
  // Chip mode: Return or a change of the chips; the query should run without waiting.
  void committed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  void updateTrailing();
  bool clearable() const;
  void clearField();
  // Chip mode: after any change of the state's text or chips.
  void onStateEdited();
  void updateTagSuggestions();
  void applyTagSuggestions(const std::string& prefix, SidebarSearchChips::TagNames tags);
  void showState();
  void updateSuggestions();
  void acceptSuggestion(const SearchSuggestion& suggestion);
  bool roomForKeycap() const;
  QRect boxRect() const;

  QLineEdit* edit_;
  QAbstractButton* clear_;
  Keycap* keycap_ = nullptr;
  QHBoxLayout* row_;
  std::optional<SidebarSearchChips> chips_;
  ChipSearchState state_;
  QString callerText_;  // chip mode: the text the caller holds
  ChipBar* chipBar_ = nullptr;
  SuggestionList* suggestionList_ = nullptr;
  QLabel* tagNote_ = nullptr;
};

}  // namespace ostrel::shell

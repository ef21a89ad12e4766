// The sidebar column of a suite window: an accent bar, an optional header,
// the search field (Command-K focuses it) and the caller's sections in a
// scrolling list, on a washed sunken background.
#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace ostrel::shell {

class SidebarSearchField;

class SuiteSidebar : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content` and of `header`, which may be null.
  SuiteSidebar(const QString& searchPlaceholder, QWidget* content, QWidget* header = nullptr,
               QWidget* parent = nullptr);

  QString searchText() const;
  // Emits searchTextChanged when the text differs.
  void setSearchText(const QString& text);

  // Takes ownership of `header`, which replaces the one shown before (null: none).
  void setHeader(QWidget* header);
  QWidget* header() const { return header_; }

  SidebarSearchField* searchField() const { return search_; }
  QWidget* content() const { return content_; }
  QScrollArea* scrollArea() const { return scroll_; }

 public slots:
  // The caller's find command; Command-K in the sidebar's window does the same.
  void focusSearch();

 signals:
  // Every change of the search text, typed or set.
  void searchTextChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SidebarSearchField* search_;
  QWidget* headerBox_;
  QWidget* headerRule_;
  QPointer<QWidget> header_;
  QWidget* content_;
  QScrollArea* scroll_;
};

}  // namespace ostrel::shell

// A table block shown as a live grid. Each cell shows its rendered text; a click makes it a line
// edit holding the raw text; leaving the cell writes it back through the core's table functions and
// the table's new markdown goes out as `sourceChanged`. "+ Row", "− Row", "+ Col" and "− Col"
// below the grid change its shape; they show while the pointer is over the grid or a cell is open
// and never take the focus. Return, Tab, Shift+Tab and Escape are caught before the focus chain.
// A grid wider than its column scrolls sideways in its own frame.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

#include "OstrelShell/Editor/editor_core_facade.h"

class QScrollBar;
class QToolButton;

namespace ostrel::shell {

// The sizes of a grid, known from its table before any widget exists.
struct TableGridMetrics {
  std::vector<int> columnWidths;
  int rowHeight = 0;
  int gridWidth = 0;
  int gridHeight = 0;
  int controlsWidth = 0;
  static constexpr int top = 2;
  static constexpr int controlsGap = 4;
  static constexpr int controlsHeight = 22;
  static constexpr int scrollHeight = 10;

  static TableGridMetrics of(const std::vector<std::vector<QString>>& shown);
  // The whole view in a column `column` wide: the grid, a scroll bar when it overflows, the controls.
  QSize viewSize(double column) const;
};

// What a cell shows of its raw markdown.
QString renderedCellText(const QString& raw);
// The texts a grid shows, row by row (the header first), one per column.
std::vector<std::vector<QString>> shownCells(const editor::GfmTable& table);

class TableBlockView : public QWidget {
  Q_OBJECT

 public:
  enum Structure { addRow = 0, deleteRow = 1, addColumn = 2, deleteColumn = 3 };
  struct Cell {
    int row = 0;
    int col = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // `focusHome` gets the keyboard focus back when an edit ends.
  TableBlockView(const QString& source, QWidget* focusHome, QWidget* parent);

  // The echo of this grid's own write changes nothing, so an open edit stays open.
  void setSource(const QString& source);
  const QString& source() const { return source_; }
  const editor::GfmTable& model() const { return model_; }
  const TableGridMetrics& metrics() const { return metrics_; }
  void setColumn(double column);

  void startEdit(Cell cell, bool caretAtEnd);
  void commitEdit();
  void cancelEdit();
  void structureAction(int tag);
  std::optional<Cell> editing() const;
  QLineEdit* field() const { return field_; }
  QToolButton* structureButton(int tag) const { return buttons_[size_t(tag)]; }
  QRect cellRect(Cell cell) const;

 signals:
  void sourceChanged(const QString& source);
  void sizeChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Editing {
    Cell cell;
    QString original;
  };
  void parse();
  void renderGrid();
  void pushSource();
  void tabEdit(int step);
  void endEditing();
  void updateControls();
  void placeWidgets();
  bool takeTable(std::optional<editor::GfmTable> table);
  int rows() const { return int(model_.cells.size()); }
  int columns() const { return int(model_.align.size()); }

  QString source_;
  editor::GfmTable model_;
  std::vector<std::vector<QString>> shown_;
  TableGridMetrics metrics_;
  double column_ = 688;
  QPointer<QWidget> focusHome_;
  QLineEdit* field_;
  QScrollBar* scroll_;
  std::array<QToolButton*, 4> buttons_{};
  std::optional<Cell> active_;
  std::optional<Editing> editing_;
  bool hovered_ = false;
};

}  // namespace ostrel::shell

/*
 * Shows a markdown table as a painted grid with one shared line edit laid over the open cell.
 * Source text is parsed into model_, from which takeTable derives the shown texts, the metrics,
 * the widget size and the child positions. Edits run the other way: a changed cell or shape yields
 * a new table, takeTable adopts it, and pushSource serializes and announces it. editing_ is the
 * open cell, while active_ outlives the edit so that the structure buttons know where to act.
 */
#include "OstrelShell/Editor/table_block_view.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

#include "OstrelShell/Editor/grid_table.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {

using Fairglow::ColorName;
constexpr int cellPadX = 13;
constexpr int cellPadY = 9;
constexpr int minCellWidth = 36;

QFont bodyFont() { return FairglowType::sans(13); }
QFont buttonFont() { return FairglowType::sans(11); }
// The order must follow the Structure values: the constructor uses the same index for title,
// button and action tag.
const std::array<std::pair<QString, QString>, 4>& structureTitles() {
  static const std::array<std::pair<QString, QString>, 4> titles{{{u"+ Row"_qs, u"Add row"_qs},
                                                                  {u"\u2212 Row"_qs, u"Delete row"_qs},
                                                                  {u"+ Col"_qs, u"Add column"_qs},
                                                                  {u"\u2212 Col"_qs, u"Delete column"_qs}}};
  return titles;
}
// Used for both the metrics and the real buttons, so the width computed before any widget exists
// matches them.
int buttonWidth(const QString& title) {
  return int(std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(title))) + 16;
}
constexpr int buttonGap = 4;
QFont headerFont() { return FairglowType::sans(13, QFont::Medium); }

Qt::Alignment alignmentOf(editor::TableAlign align) {
  switch (align) {
    case editor::TableAlign::center: return Qt::AlignHCenter;
    case editor::TableAlign::right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

QString cellColour(ColorName name) { return Fairglow::color(name).name(QColor::HexArgb); }

}  // namespace

QString renderedCellText(const QString& raw) {
  if (raw.isEmpty()) return {};
  return QString::fromStdString(editor::renderModel(raw.toStdString(), {LiveEditorCore::tabWidth}).visual);
}

// The alignment list sets the column count. With three alignments, a row of two cells gains an
// empty third, and a fourth cell would not be shown.
std::vector<std::vector<QString>> shownCells(const editor::GfmTable& table) {
  std::vector<std::vector<QString>> shown;
  for (const auto& row : table.cells) {
    std::vector<QString> line;
    for (size_t c = 0; c < table.align.size(); ++c)
      line.push_back(c < row.size() ? renderedCellText(QString::fromStdString(row[c])) : QString());
    shown.push_back(std::move(line));
  }
  return shown;
}

// Row 0 is measured in the header font, the others in the body font. A text 50.2 wide needs 51 +
// 26 = 77, while an empty cell needs only 26 and so gets the minimum of 36.
TableGridMetrics TableGridMetrics::of(const std::vector<std::vector<QString>>& shown) {
  TableGridMetrics m;
  const QFontMetricsF body(bodyFont());
  const QFontMetricsF header(headerFont());
  // One height serves all rows, so cellRect can find a row by multiplication.
  m.rowHeight = int(std::ceil(std::max(body.height(), header.height()))) + 2 * cellPadY;
  for (size_t r = 0; r < shown.size(); ++r) {
    const QFontMetricsF& font = r == 0 ? header : body;
    if (m.columnWidths.size() < shown[r].size()) m.columnWidths.resize(shown[r].size(), minCellWidth);
    for (size_t c = 0; c < shown[r].size(); ++c) {
      const int width = int(std::ceil(font.horizontalAdvance(shown[r][c]))) + 2 * cellPadX;
      m.columnWidths[c] = std::max(m.columnWidths[c], width);
    }
  }
  for (int width : m.columnWidths) m.gridWidth += width;
  for (const auto& [title, help] : structureTitles()) m.controlsWidth += buttonWidth(title) + buttonGap;
  m.gridHeight = int(shown.size()) * m.rowHeight;
  return m;
}

// In a column of 300, a grid of 420 gives a view 300 wide plus room for the scroll bar. A grid of
// 100 with controls of 200 gives 200, so the buttons fit.
QSize TableGridMetrics::viewSize(double column) const {
  const int available = std::max(int(std::floor(column)), minCellWidth);
  const bool overflows = gridWidth > available;
  return {std::min(std::max(gridWidth, controlsWidth), available),
          top + gridHeight + (overflows ? scrollHeight : 0) + controlsGap + controlsHeight};
}

TableBlockView::TableBlockView(const QString& source, QWidget* focusHome, QWidget* parent)
    : QWidget(parent), source_(source), focusHome_(focusHome) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  field_->setFont(bodyFont());
  // Border 2 and padding 11 add up to cellPadX, the inset of the painted text.
  field_->setStyleSheet(u"QLineEdit { border: 2px solid %1; background: %2; color: %3; padding: 0 11px; }"_qs.arg(
      cellColour(ColorName::accent), cellColour(ColorName::bgElevated), cellColour(ColorName::fg)));
  field_->hide();
  // The filter sees keys and focus loss before the field does; see eventFilter.
  field_->installEventFilter(this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setFocusPolicy(Qt::NoFocus);
  connect(scroll_, &QScrollBar::valueChanged, this, [this] {
    placeWidgets();
    update();
  });
  const auto& titles = structureTitles();
  for (int tag = 0; tag < 4; ++tag) {
    auto* button = new QToolButton(this);
    button->setText(titles[size_t(tag)].first);
    button->setToolTip(titles[size_t(tag)].second);
    button->setAccessibleName(titles[size_t(tag)].second);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(buttonFont());
    button->setFixedSize(buttonWidth(titles[size_t(tag)].first), TableGridMetrics::controlsHeight);
    connect(button, &QToolButton::clicked, this, [this, tag] { structureAction(tag); });
    buttons_[size_t(tag)] = button;
  }
  // Must come last: it lays out the field, scroll bar and buttons created above.
  parse();
}

// An edit open on the old table is dropped before parsing, since its cell may not exist in the new
// one.
void TableBlockView::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  cancelEdit();
  parse();
}

void TableBlockView::setColumn(double column) {
  if (column == column_) return;
  column_ = column;
  // The by-value parameter copies model_ before takeTable moves it back in. An open edit survives
  // and its field is placed again.
  takeTable(model_);
}

void TableBlockView::parse() {
  auto table = gridTable(source_);
  // Source that does not parse as a table is shown as a single empty cell.
  if (!table) table = editor::GfmTable{{editor::TableAlign::none}, {{std::string()}}};
  takeTable(std::move(table));
  updateControls();
}

// An empty argument means the change was refused: nothing is touched, and the false result keeps
// callers from pushing source.
bool TableBlockView::takeTable(std::optional<editor::GfmTable> table) {
  if (!table) return false;
  model_ = std::move(*table);
  shown_ = shownCells(model_);
  metrics_ = TableGridMetrics::of(shown_);
  const QSize size = metrics_.viewSize(column_);
  const bool resized = size != this->size();
  // The size is set before placeWidgets, which reads width() to decide whether the scroll bar
  // shows.
  setFixedSize(size);
  scroll_->setRange(0, std::max(0, metrics_.gridWidth - size.width()));
  scroll_->setPageStep(size.width());
  placeWidgets();
  update();
  // Emitted last, so listeners find the model, metrics and layout in agreement.
  if (resized) emit sizeChanged();
  return true;
}

// With widths 77 and 36 and the bar at 20, column 2 starts at 77 + 36 - 20 = 93. A column past the
// end gets width 0.
QRect TableBlockView::cellRect(Cell cell) const {
  int x = -scroll_->value();
  for (int c = 0; c < cell.col && c < int(metrics_.columnWidths.size()); ++c) x += metrics_.columnWidths[size_t(c)];
  const int width = cell.col < int(metrics_.columnWidths.size()) ? metrics_.columnWidths[size_t(cell.col)] : 0;
  return {x, TableGridMetrics::top + cell.row * metrics_.rowHeight, width, metrics_.rowHeight};
}

// Stacks the parts with the same heights that viewSize adds up; the two must change together.
void TableBlockView::placeWidgets() {
  const bool overflows = metrics_.gridWidth > width();
  int y = TableGridMetrics::top + metrics_.gridHeight;
  scroll_->setVisible(overflows);
  if (overflows) {
    scroll_->setGeometry(0, y, width(), TableGridMetrics::scrollHeight);
    y += TableGridMetrics::scrollHeight;
  }
  y += TableGridMetrics::controlsGap;
  int x = 0;
  for (QToolButton* button : buttons_) {
    button->move(x, y);
    x += button->width() + buttonGap;
  }
  if (editing_) field_->setGeometry(cellRect(editing_->cell));
}

std::optional<TableBlockView::Cell> TableBlockView::editing() const {
  if (!editing_) return std::nullopt;
  return editing_->cell;
}

void TableBlockView::startEdit(Cell cell, bool caretAtEnd) {
  // Reopening the same cell would replace the typed text with the stored one.
  if (editing_ && editing_->cell == cell) return;
  // Committing may replace model_, so the bounds check and the read of the raw text come after it.
  commitEdit();
  if (cell.row < 0 || cell.col < 0 || cell.row >= rows() || cell.col >= columns()) return;
  active_ = cell;
  const auto& row = model_.cells[size_t(cell.row)];
  const QString raw = size_t(cell.col) < row.size() ? QString::fromStdString(row[size_t(cell.col)]) : QString();
  editing_ = Editing{cell, raw};
  // Bring the cell into the frame when the grid scrolls sideways.
  const QRect rect = cellRect(cell);
  // A left edge at -30 scrolls back by 30. In a view 300 wide, a right edge at 319 scrolls on by
  // 20, to 299, the last visible pixel.
  if (rect.left() < 0) scroll_->setValue(scroll_->value() + rect.left());
  else if (rect.right() >= width()) scroll_->setValue(scroll_->value() + rect.right() - width() + 1);
  field_->setText(raw);
  field_->setAlignment(alignmentOf(model_.align[size_t(cell.col)]));
  field_->setFont(cell.row == 0 ? headerFont() : bodyFont());
  placeWidgets();
  field_->show();
  field_->setFocus(Qt::OtherFocusReason);
  if (caretAtEnd) field_->end(false);
  updateControls();
  update();
}

// Callers clear editing_ first, so the focus loss caused by hiding the field cannot commit again.
// Focus is read before hiding, and goes to focusHome_ only if the field still had it.
void TableBlockView::endEditing() {
  const bool hadFocus = field_->hasFocus();
  field_->hide();
  if (hadFocus && focusHome_) focusHome_->setFocus(Qt::OtherFocusReason);
  updateControls();
  update();
}

void TableBlockView::commitEdit() {
  if (!editing_) return;
  const Editing edit = *editing_;
  editing_.reset();
  const QString text = QString::fromStdString(editor::tableNormalizeCellText(field_->text().toStdString()));
  endEditing();
  // An unchanged cell leaves the source as it was, without reserializing the table.
  if (text == edit.original) return;
  if (takeTable(editor::tableSetCell(model_, edit.cell.row, edit.cell.col, text.toStdString()))) pushSource();
}

// Typing never reaches model_, so dropping the field's text is enough to restore the cell.
void TableBlockView::cancelEdit() {
  if (!editing_) return;
  editing_.reset();
  endEditing();
}

void TableBlockView::pushSource() {
  // Stored before the signal, so a listener handing the same text to setSource returns at its
  // equality check.
  source_ = QString::fromStdString(editor::serializeGfmTable(model_));
  emit sourceChanged(source_);
}

void TableBlockView::tabEdit(int step) {
  if (!editing_) return;
  const int cols = columns();
  // Cells are numbered row by row. With three columns, Tab from row 1, column 2 gives 3 + 2 + 1 =
  // 6, which is row 2, column 0; Shift+Tab from the first cell gives -1 and just closes the edit.
  const int position = editing_->cell.row * cols + editing_->cell.col + step;
  if (position < 0) {
    commitEdit();
    return;
  }
  if (position < rows() * cols) {
    commitEdit();
    startEdit({position / cols, position % cols}, true);
    return;
  }
  // Tab past the last cell appends a row and opens its first cell.
  commitEdit();
  const int index = rows();
  if (takeTable(editor::tableInsertRow(model_, index))) {
    active_.reset();
    pushSource();
    startEdit({index, 0}, true);
  }
}

void TableBlockView::structureAction(int tag) {
  const std::optional<Cell> at = active_;
  // The header does not count as a body row: with it or no cell active, rows are added and deleted
  // at the end. In a table of four rows, active row 2 adds at index 3, the header at 4.
  const bool body = at && at->row >= 1;
  // Typed text is written first, so the new shape is built from a model that includes it.
  commitEdit();
  std::optional<Cell> next;
  std::optional<editor::GfmTable> result;
  switch (tag) {
    case addRow: {
      const int index = body ? at->row + 1 : rows();
      result = editor::tableInsertRow(model_, index);
      next = Cell{index, at ? at->col : 0};
      break;
    }
    case deleteRow: result = editor::tableDeleteRow(model_, body ? at->row : rows() - 1); break;
    case addColumn: {
      const int index = at ? at->col + 1 : columns();
      result = editor::tableInsertColumn(model_, index);
      next = Cell{at ? at->row : 0, index};
      break;
    }
    case deleteColumn: result = editor::tableDeleteColumn(model_, at ? at->col : columns() - 1); break;
    default: return;
  }
  if (!takeTable(std::move(result))) return;
  // The old position may no longer fit. After a deletion no cell is opened, so the next deletion
  // takes the last row or column.
  active_.reset();
  pushSource();
  if (next) startEdit(*next, true);
  updateControls();
}

void TableBlockView::updateControls() {
  // The header row and the last column cannot be deleted from here.
  buttons_[deleteRow]->setEnabled(rows() > 1);
  buttons_[deleteColumn]->setEnabled(columns() > 1);
  const bool shown = hovered_ || editing_.has_value();
  for (QToolButton* button : buttons_) button->setVisible(shown);  // their space stays
}

void TableBlockView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setClipRect(QRect(0, 0, width(), TableGridMetrics::top + metrics_.gridHeight));
  for (int r = 0; r < rows(); ++r) {
    p.setFont(r == 0 ? headerFont() : bodyFont());
    for (int c = 0; c < columns(); ++c) {
      const QRect rect = cellRect({r, c});
      // The field covers this cell, so its text and lines are not painted.
      if (editing_ && editing_->cell == Cell{r, c}) continue;
      p.setPen(Fairglow::color(ColorName::fg));
      const QString text = size_t(c) < shown_[size_t(r)].size() ? shown_[size_t(r)][size_t(c)] : QString();
      p.drawText(rect.adjusted(cellPadX, 0, -cellPadX, 0),
                 int(alignmentOf(model_.align[size_t(c)]) | Qt::AlignVCenter), text);
      // The header has a two-pixel rule inside its bottom edge; the last row has none.
      if (r == 0) p.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), Fairglow::color(ColorName::borderStrong));
      else if (r + 1 < rows()) p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Fairglow::color(ColorName::border));
      if (c >= 1) p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), Fairglow::color(ColorName::border));
    }
  }
}

void TableBlockView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < columns(); ++c)
      if (cellRect({r, c}).contains(at)) {
        startEdit({r, c}, false);
        event->accept();
        return;
      }
  QWidget::mousePressEvent(event);
}

void TableBlockView::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  updateControls();
  QWidget::enterEvent(event);
}

void TableBlockView::leaveEvent(QEvent* event) {
  hovered_ = false;
  updateControls();
  QWidget::leaveEvent(event);
}

bool TableBlockView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != field_ || !editing_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Switching windows or opening a popup, such as the field's context menu, keeps the edit open;
    // other focus losses commit it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) commitEdit();
    return false;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool ours = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
                    key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape;
  if (!ours) return false;
  // Accepting the override makes Qt deliver the key as a normal press, which is handled below.
  if (event->type() == QEvent::ShortcutOverride) {  // these keys belong to the cell, not to shortcuts
    event->accept();
    return true;
  }
  // Copied because commitEdit clears editing_.
  const Cell cell = editing_->cell;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      commitEdit();
      // Return moves down one row in the same column; with Ctrl, or on the last row, it only
      // commits.
      if (!(key->modifiers() & Qt::ControlModifier) && cell.row + 1 < rows()) startEdit({cell.row + 1, cell.col}, true);
      break;
    case Qt::Key_Tab: tabEdit(key->modifiers() & Qt::ShiftModifier ? -1 : 1); break;
    case Qt::Key_Backtab: tabEdit(-1); break;
    default: cancelEdit(); break;
  }
  return true;
}

}  // namespace ostrel::shell

#include "moc_table_block_view.cpp"

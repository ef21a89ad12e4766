// The projection editor's chrome, on its hooks: the floating toolbar over a ranged selection, the
// link popover, the language-and-copy chrome of code blocks, inline pictures and table grids.
// Every overlay is a viewport child without focus, placed again after each layout change, scroll
// and resize. Code chrome and grids exist only for blocks within a screen of the visible area.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

#include "OstrelShell/Editor/code_block_chrome_view.h"
#include "OstrelShell/Editor/floating_toolbar_view.h"
#include "OstrelShell/Editor/image_attachment_renderer.h"
#include "OstrelShell/Editor/link_popover_controller.h"
#include "OstrelShell/Editor/projection_editor.h"
#include "OstrelShell/Editor/table_block_view.h"

namespace ostrel::shell {

class ImageObject;

class ProjectionChrome : public QObject {
  Q_OBJECT

 public:
  // Lives as the editor's child and takes over its hooks.
  explicit ProjectionChrome(ProjectionEditor& editor);

  // Writes an open table cell into the markdown; a save asks for this first.
  void commitPendingEdits();

  FloatingToolbarView* toolbar() const { return toolbar_; }
  LinkPopoverController& linkPopover() { return popover_; }
  const std::vector<CodeBlockChromeView*>& codeChrome() const { return codeChrome_; }
  TableBlockView* tableView(qsizetype ordinal) const;
  ImageAttachmentRenderer& images() { return images_; }
  // The tool tip over a point of the viewport: an unavailable picture's reason, else nothing.
  QString toolTipAt(QPoint point);
  // A storage range's rectangle in viewport coordinates; empty when the range is empty.
  QRect rangeRect(qsizetype from, qsizetype to) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextCharFormat standInFormat(const ProjectedBlock& block, qsizetype ordinal);
  QSizeF tableSize(qsizetype ordinal, const QString& source, double column);
  void layoutAll();
  void toolbarChanged(const ToolbarStateController::State& state);
  void layoutToolbar();
  void openLink(const BlockProjectionTable::LinkEdit& link);
  void layoutCodeChrome(qsizetype from, qsizetype to);
  void layoutTables(qsizetype from, qsizetype to);
  void relayoutTable(TableBlockView* view);
  QRect objectRect(qsizetype storage, QSizeF size) const;

  ProjectionEditor& editor_;
  QWidget* viewport_;
  ImageAttachmentRenderer images_;
  ImageObject* imageObject_;
  FloatingToolbarView* toolbar_;
  bool toolbarWanted_ = false;
  bool laying_ = false;
  LinkPopoverController popover_;
  std::vector<CodeBlockChromeView*> codeChrome_;
  std::map<qsizetype, QPointer<TableBlockView>> tables_;
  QHash<QString, TableGridMetrics> tableMetrics_;  // of tables without a grid yet
};

}  // namespace ostrel::shell

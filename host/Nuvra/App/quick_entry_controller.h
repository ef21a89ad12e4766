// Quick entry: a floating panel that writes an entry into the default workspace's root journal
// without going to a journal window, whichever journal or workspace the windows show. Reached from
// File ▸ "Quick Entry…", the toolbar's "More" menu and the launch commands "--quick-entry" and
// "--toggle-quick-entry" (which a desktop shortcut can run).
//
// The panel is built at the first show and kept, so a text left by Escape is there next time. It
// lives in a frameless tool window that stays on top, titled "Quick Entry", movable by its
// background, centred on the screen under the pointer at every show. Hiding only hides: the window
// manager gives the focus back. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/clock.h"

class QAction;
class QMenu;


namespace ostrel::shell {
class QuickAddPanel;
}

namespace nuvra {

class NuvraStore;

class QuickEntryController : public QObject {
  Q_OBJECT

 public:
  inline static const QString windowTitle = QStringLiteral("Quick Entry");

  // Quick entries go to `store`, kept alive by the controller.
  explicit QuickEntryController(std::shared_ptr<NuvraStore> store,
                                ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QObject* parent = nullptr);
  ~QuickEntryController() override;

  // Brings the panel up, centred, raised and active, its editor focused.
  void show();
  void hide();
  // Hides a visible panel, else shows it.
  void toggle();

  bool isVisible() const;
  // Both null before the first show.
  QWidget* window() const { return window_; }
  ostrel::shell::QuickAddPanel* panel() const { return panel_; }

 private:
  void makePanel();

  std::shared_ptr<NuvraStore> store_;
  ostrel::platform::NowMs now_;
  QPointer<QWidget> window_;
  ostrel::shell::QuickAddPanel* panel_ = nullptr;
};

// Adds "Quick Entry…" (no shortcut) to `menu`; it shows the controller's panel.
QAction* addQuickEntryCommand(QMenu& menu, QuickEntryController& controller);

}  // namespace nuvra

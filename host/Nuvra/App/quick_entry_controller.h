// Quick entry: a floating panel that writes an entry into the default workspace's root journal
// without going to a journal window, whichever journal or workspace the windows show. Reached from
// File ▸ "Quick Entry…", the toolbar's "More" menu and the launch commands "--quick-entry" and
// "--toggle-quick-entry" (which a desktop shortcut can run).
//
// The panel is built at the first show and kept, so a text left by Escape is there next time (and,
// kept in the user defaults, after a restart too). It lives in a frameless tool window that stays
// on top, titled "Quick Entry", movable by its background, centred on the screen under the pointer
// at every show. Hiding only hides: the window manager gives the focus back. A global hot key, when
// given one, toggles the panel from any program with the chord the settings hold. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

#include "Nuvra/App/kept_draft.h"
#include "Nuvra/Model/journal_entry.h"
#include "platform/clock.h"
#include "platform/global_hot_key.h"
#include "platform/preferences.h"

class QAction;
class QMenu;


namespace ostrel::shell {
class QuickAddPanel;
}

namespace nuvra {

class JournalFace;

class QuickEntryController : public QObject {
  Q_OBJECT

 public:
  inline static const QString windowTitle = QStringLiteral("Quick Entry");

  // Quick entries go to `store`, kept alive by the controller.
  explicit QuickEntryController(std::shared_ptr<JournalFace> store,
                                ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QObject* parent = nullptr);
  ~QuickEntryController() override;

  // Brings the panel up, centred, raised and active, its editor focused.
  void show();
  void hide();
  // Hides a visible panel, else shows it.
  void toggle();

  bool isVisible() const;

  // Keeps the panel's text under "nuvra.quickEntry.draft" as it is typed, and gone once saved; the
  // panel starts with what the key holds. Call before the first show; `defaults` must outlive the
  // controller.
  void keepDraft(ostrel::platform::Defaults& defaults);

  // Presses of `hotKey` toggle the panel; it holds the chord stored under "nuvra.quickEntry.hotKey"
  // and follows each change of it at once. A refused chord releases the one held. `preferences`
  // must outlive the controller.
  void useHotKey(std::unique_ptr<ostrel::platform::GlobalHotKey> hotKey, ostrel::platform::Preferences& preferences);
  // The chord asked for; empty when off.
  QKeySequence hotKey() const { return hotKeyChord_; }
  // Unsupported without a hot key; refused, with `hotKeyRefusal`, for a chord the app refuses.
  ostrel::platform::HotKeyStatus hotKeyStatus() const;
  QString hotKeyRefusal() const { return refusal_; }
  // The settings' status line.
  QString hotKeyStatusText() const;
  // Both null before the first show.
  QWidget* window() const { return window_; }
  ostrel::shell::QuickAddPanel* panel() const { return panel_; }

 signals:
  void hotKeyStatusChanged();

 private:
  void makePanel();
  // A save of the panel's that nothing could hold comes back: its words go back into the panel,
  // shown with why.
  void giveBack(const JournalEntry& entry);
  void applyHotKey();

  std::shared_ptr<JournalFace> store_;
  ostrel::platform::NowMs now_;
  QPointer<QWidget> window_;
  ostrel::shell::QuickAddPanel* panel_ = nullptr;
  std::unique_ptr<KeptDraft> draft_;  // none unless asked to keep it
  QSet<QString> saved_;  // the ids of the entries saved here that are still pending
  std::unique_ptr<ostrel::platform::GlobalHotKey> hotKey_;
  ostrel::platform::Preferences* preferences_ = nullptr;
  std::optional<QKeySequence> appliedChord_;  // none before the first
  QKeySequence hotKeyChord_;
  QString refusal_;
};

// Adds "Quick Entry…" (no shortcut) to `menu`; it shows the controller's panel.
QAction* addQuickEntryCommand(QMenu& menu, QuickEntryController& controller);

}  // namespace nuvra

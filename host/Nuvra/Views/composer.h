// The entry card at the head of today's stream: the capture field in note mode over the one
// app-wide draft, and a footer with the live time and "Save". Saving hands the draft to the
// window's journal store and empties the draft, in every window, once the store made the entry;
// should a pending save be taken back out, its words come back into the draft. What the menus
// append to the draft (the time, a "#") leaves the caret after it.
#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>

#include "Nuvra/State/app_model.h"
#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Editor/markdown_editor_mode.h"
#include "platform/clock.h"
#include "platform/preferences.h"

class QPushButton;
class QShortcut;

namespace ostrel::shell {
class CaptureField;
class ComposerCard;
class LiveStamp;
}  // namespace ostrel::shell

namespace nuvra {

// The user default that holds the editors' mode ("visual" or "source").
inline constexpr const char* kEditorModeKey = "nuvra.editorMode";

// The mode kept under kEditorModeKey; visual when it holds nothing valid.
ostrel::shell::MarkdownEditorMode editorModeSetting(const ostrel::platform::Preferences& preferences);

class Composer : public QWidget {
  Q_OBJECT

 public:
  // `app` must outlive the composer. `store` is the window's journal store; saving does nothing
  // while there is none.
  Composer(AppModel& app, JournalFace* store, ostrel::shell::MarkdownEditorMode editorMode,
           ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QWidget* parent = nullptr);

  // The window switched journals.
  void setStore(JournalFace* store);
  // Takes the editors' mode from `preferences` now and on every change of it; `preferences` must
  // outlive the composer.
  void followPreferences(ostrel::platform::Preferences& preferences);

  ostrel::shell::ComposerCard* card() const { return card_; }
  ostrel::shell::CaptureField* field() const { return field_; }
  ostrel::shell::LiveStamp* stamp() const { return stamp_; }
  // Enabled while the draft holds more than white space; Ctrl+Return anywhere in the window
  // saves too, exactly while the button is enabled.
  QPushButton* saveButton() const { return save_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void save();
  // A pending save of this composer was taken back out: its words go back into the draft.
  void giveBack(const JournalEntry& entry);
  void draftDidChange();
  void applyColors();

  AppModel& app_;
  QPointer<JournalFace> store_;
  QMetaObject::Connection unsaved_;
  QSet<QString> saved_;  // ids of the entries saved here that are still pending
  ostrel::platform::NowMs now_;
  ostrel::shell::ComposerCard* card_;
  ostrel::shell::CaptureField* field_;
  ostrel::shell::LiveStamp* stamp_;
  QPushButton* save_;
  QShortcut* saveShortcut_;
};

}  // namespace nuvra

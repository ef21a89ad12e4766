/*
 * Lets the user change the hot key and shows whether it works. A typed chord is judged and then
 * written to the preferences, and the reset and off buttons write there directly; the preferences'
 * change signal refills the key field. The status line comes from the controller and is refreshed
 * by its own signal, so the tab never sets the hot key itself.
 */
#include "Nuvra/App/quick_entry_settings.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>

#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/App/quick_entry_hot_key.h"
#include "OstrelShell/Chrome/ostrel_settings_view.h"

namespace nuvra {

// The child widgets are made without a parent; the layouts installed on this tab hand them over to
// it, and it deletes them.
QuickEntrySettings::QuickEntrySettings(QuickEntryController& controller, ostrel::platform::Preferences& preferences,
                                       QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      preferences_(preferences),
      keyEdit_(new QKeySequenceEdit),
      reset_(new QPushButton(tr("Reset to %1").arg(hotKeyText(kDefaultQuickEntryHotKey)))),
      turnOff_(new QPushButton(tr("Turn off"))),
      status_(new QLabel),
      copy_(new QPushButton(tr("Copy"))) {
  keyEdit_->setObjectName(QStringLiteral("quickEntryHotKey"));
  keyEdit_->setAccessibleName(tr("Quick Entry shortcut"));
  status_->setObjectName(QStringLiteral("quickEntryHotKeyStatus"));
  // The line can quote text that comes from the desktop; as plain text it is shown literally and
  // never read as markup.
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  copy_->setToolTip(kToggleQuickEntryCommand);

  auto* form = new QFormLayout(this);
  form->setContentsMargins(20, 20, 20, 20);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(tr("Shortcut"), keyEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset_);
  buttons->addWidget(turnOff_);
  buttons->addStretch();
  form->addRow(QString(), buttons);
  form->addRow(ostrel::shell::mutedText(tr("Shows or hides Quick Entry from any program."), 12));
  auto* statusRow = new QHBoxLayout;
  // The text takes the spare width and wraps, while the button stays beside its first line.
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(copy_, 0, Qt::AlignTop);
  form->addRow(statusRow);

  // Qt records up to four chords; a global shortcut is one.
  connect(keyEdit_, &QKeySequenceEdit::editingFinished, this, &QuickEntrySettings::takeTypedKey);
  // Writes the default out as text; the field follows through the change signal below.
  connect(reset_, &QPushButton::clicked, this, [this] {
    preferences_.setValue(QLatin1String(kQuickEntryHotKeyKey),
                          kDefaultQuickEntryHotKey.toString(QKeySequence::PortableText));
  });
  // Stores an empty text and does not remove the key, because a missing key reads back as the
  // default chord.
  connect(turnOff_, &QPushButton::clicked, this,
          [this] { preferences_.setValue(QLatin1String(kQuickEntryHotKeyKey), QString()); });
  connect(copy_, &QPushButton::clicked, this,
          [] { QGuiApplication::clipboard()->setText(kToggleQuickEntryCommand); });
  connect(&controller_, &QuickEntryController::hotKeyStatusChanged, this, &QuickEntrySettings::showStatus);
  connect(&preferences_, &ostrel::platform::Preferences::changed, this, [this](const QString& key) {
    if (key == QLatin1String(kQuickEntryHotKeyKey)) showStoredKey();
  });
  // The signals report later changes only, so the first contents are filled in by hand.
  showStoredKey();
  showStatus();
}

void QuickEntrySettings::takeTypedKey() {
  const QKeySequence typed = keyEdit_->keySequence();
  // Clearing the field does not turn the hot key off: the stored chord comes back, and only the
  // button turns it off.
  if (typed.isEmpty()) return showStoredKey();
  // Cut to one chord before it is judged, so "Ctrl+K, Ctrl+C" is judged, named in a refusal and
  // stored as Ctrl+K.
  const QKeySequence chord(typed[0]);
  const HotKeyVerdict verdict = judgeHotKey(chord);
  if (verdict.kind == HotKeyVerdict::Kind::refused) {
    showStoredKey();
    // The refusal replaces the controller's text until the next showStatus(); the copy button goes
    // because this message names no command.
    status_->setText(verdict.message);
    copy_->hide();
    return;
  }
  // A warned chord gets here too and is stored like an accepted one. The field is set directly so
  // that further chords typed vanish even if the stored value stays the same.
  keyEdit_->setKeySequence(chord);
  preferences_.setValue(QLatin1String(kQuickEntryHotKeyKey), chord.toString(QKeySequence::PortableText));
  showStatus();  // the same chord again changes nothing, but clears an earlier refusal
}

// Text and button are both taken from the controller's current state, which keeps the button
// visible only beside a line that names the command.
void QuickEntrySettings::showStatus() {
  status_->setText(controller_.hotKeyStatusText());
  copy_->setVisible(statusNamesToggleCommand(controller_.hotKeyStatus().state));
}

// Setting the sequence from code does not emit editingFinished, so refilling the field never leads
// back into takeTypedKey().
void QuickEntrySettings::showStoredKey() { keyEdit_->setKeySequence(storedQuickEntryHotKey(preferences_)); }

}  // namespace nuvra

#include "moc_quick_entry_settings.cpp"

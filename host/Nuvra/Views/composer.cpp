#include "Nuvra/Views/composer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "OstrelShell/Chrome/composer_card.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Forms/live_stamp.h"

namespace nuvra {

using ostrel::shell::CaptureField;
using ostrel::shell::MarkdownEditorMode;

MarkdownEditorMode editorModeSetting(const ostrel::platform::Preferences& preferences) {
  return ostrel::shell::markdownEditorMode(preferences.value(kEditorModeKey).toString())
      .value_or(MarkdownEditorMode::visual);
}

Composer::Composer(AppModel& app, JournalFace* store, MarkdownEditorMode editorMode, ostrel::platform::NowMs now,
                   QWidget* parent)
    : QWidget(parent), app_(app), now_(std::move(now)) {
  field_ = new CaptureField(CaptureField::CaptureMode::note, app.draft(), CaptureField::Prominence::inline_, false,
                            CaptureField::TrailingMeta::none(), editorMode, QStringLiteral("composer-editor"),
                            app.composerFocusRequests(), nullptr, now_);

  // Tab goes on to the save button and the stream, as everywhere in the window.
  field_->editor()->setTabChangesFocus(true);
  // A draft from before (another window's, or one kept over a restart) goes on at its end.
  field_->editor()->moveCursor(QTextCursor::End);

  auto* footer = new QWidget;
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  stamp_ = new ostrel::shell::LiveStamp(now_, footer);
  row->addWidget(stamp_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  save_ = new QPushButton(tr("Save Ctrl+↵"), footer);
  save_->setObjectName(QStringLiteral("composerSave"));
  QFont font = save_->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  save_->setFont(font);
  save_->setDefault(true);
  // A click leaves the keyboard focus in the editor: the next keystrokes go on into the next entry.
  save_->setFocusPolicy(Qt::TabFocus);
  applyColors();
  row->addWidget(save_, 0, Qt::AlignVCenter);
  footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  card_ = new ostrel::shell::ComposerCard(field_, footer, 16, this);
  // The field and the footer span the card's width: the save button sits at its trailing edge.
  card_->layout()->setAlignment(field_, {});
  card_->layout()->setAlignment(footer, {});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);

  connect(field_, &CaptureField::textChanged, this, [this](const QString& text) { app_.setDraft(text); });
  connect(field_, &CaptureField::focusChanged, card_, &ostrel::shell::ComposerCard::setFocused);
  connect(&app_, &AppModel::draftChanged, this, &Composer::draftDidChange);
  connect(&app_, &AppModel::draftInserted, this, [this] { field_->editor()->moveCursor(QTextCursor::End); });
  connect(&app_, &AppModel::composerFocusRequested, this,
          [this] { field_->setFocusToken(app_.composerFocusRequests()); });
  connect(save_, &QPushButton::clicked, this, &Composer::save);
  // The button's own shortcut would click it a moment later, after keys typed meanwhile; this one
  // saves at once, and is off whenever the button is.
  saveShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(saveShortcut_, &QShortcut::activated, this, &Composer::save);
  setStore(store);
  draftDidChange();
}

void Composer::setStore(JournalFace* store) {
  disconnect(unsaved_);
  store_ = store;
  saved_.clear();
  if (store_) unsaved_ = connect(store_, &JournalFace::unsaved, this, &Composer::giveBack);
}

void Composer::giveBack(const JournalEntry& entry) {
  if (!saved_.remove(entry.id)) return;  // another window's save
  const QString draft = app_.draft();
  app_.setDraft(draft.trimmed().isEmpty() ? entry.body : entry.body + QStringLiteral("\n\n") + draft);
}

void Composer::followPreferences(ostrel::platform::Preferences& preferences) {
  field_->setEditorMode(editorModeSetting(preferences));
  connect(&preferences, &ostrel::platform::Preferences::changed, this, [this, &preferences](const QString& key) {
    if (key == QLatin1String(kEditorModeKey)) field_->setEditorMode(editorModeSetting(preferences));
  });
}

void Composer::applyColors() {
  namespace Fairglow = ostrel::shell::Fairglow;
  using Fairglow::ColorName;
  QPalette palette = save_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Button, Fairglow::color(ColorName::accent));
    palette.setColor(group, QPalette::ButtonText, Fairglow::color(ColorName::accentContrast));
  }
  // Disabled, it sinks into the card: nothing to save yet.
  palette.setColor(QPalette::Disabled, QPalette::Button, Fairglow::color(ColorName::bgSunken));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Fairglow::color(ColorName::fgFaint));
  save_->setPalette(palette);
}

void Composer::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void Composer::draftDidChange() {
  field_->setText(app_.draft());
  const bool savable = !app_.draft().trimmed().isEmpty();
  save_->setEnabled(savable);
  saveShortcut_->setEnabled(savable);
}

void Composer::save() {
  if (!store_) return;
  // The store trims the text and makes nothing of a blank one; the draft then stays.
  const std::optional<JournalEntry> saved = store_->save(app_.draft(), now_());
  if (!saved) return;
  saved_.intersect(store_->pendingIds());  // the others are stored by now
  if (store_->pendingIds().contains(saved->id)) saved_.insert(saved->id);
  app_.setDraft(QString());
}

}  // namespace nuvra

#include "moc_composer.cpp"

#include "Nuvra/App/quick_entry_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "Nuvra/App/quick_entry_hot_key.h"
#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Chrome/quick_add_panel.h"

namespace nuvra {

using ostrel::shell::QuickAddPanel;

namespace {

// The panel's window: no frame, so the card's background moves it.
class QuickEntryWindow : public QWidget {
 public:
  QuickEntryWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("quickEntryWindow"));
    setWindowTitle(QuickEntryController::windowTitle);
    setAttribute(Qt::WA_TranslucentBackground);
    // The app ends with its last journal window, whether or not the panel shows.
    setAttribute(Qt::WA_QuitOnClose, false);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragFrom_ = event->globalPosition().toPoint() - pos();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *dragFrom_);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragFrom_.reset(); }

 private:
  std::optional<QPoint> dragFrom_;  // where a system move is not offered
};

QScreen* screenUnderPointer() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QuickEntryController::QuickEntryController(std::shared_ptr<JournalFace> store, ostrel::platform::NowMs now,
                                           QObject* parent)
    : QObject(parent), store_(std::move(store)), now_(std::move(now)) {
  connect(store_.get(), &JournalFace::unsaved, this, &QuickEntryController::giveBack);
}

QuickEntryController::~QuickEntryController() { delete window_.data(); }

void QuickEntryController::makePanel() {
  auto* window = new QuickEntryWindow;
  // The window, and the panel with it, goes with the controller: the closures never outlive it.
  panel_ = new QuickAddPanel(
      QuickAddPanel::CaptureMode::note, tr("Today"),
      [this](const QString& text) -> std::optional<QString> {
        if (const std::optional<JournalEntry> saved = store_->save(text, now_())) {
          // Only a pending save can come back; the ones stored since are let go.
          saved_.intersect(store_->pendingIds());
          if (store_->pendingIds().contains(saved->id)) saved_.insert(saved->id);
          if (draft_) draft_->keep({});
          return std::nullopt;
        }
        // The store says why in its windows too; the panel keeps the text and says it here.
        const QString problem = store_->problem().section(QLatin1Char('\n'), -1);
        return problem.isEmpty() ? tr("The entry was not saved.") : problem;
      },
      [this] { hide(); },
      window, now_);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the height follows the content
  window_ = window;
  if (draft_) {
    panel_->setText(draft_->text());
    connect(panel_->field(), &ostrel::shell::CaptureField::textChanged, draft_.get(), &KeptDraft::keep);
  }
}

void QuickEntryController::giveBack(const JournalEntry& entry) {
  if (!saved_.remove(entry.id) || !panel_) return;  // not saved here
  const QString text = panel_->text();
  panel_->setText(text.trimmed().isEmpty() ? entry.body : entry.body + QStringLiteral("\n\n") + text);
  const QString problem = store_->problem().section(QLatin1Char('\n'), -1);
  panel_->refusal()->setText(problem.isEmpty() ? tr("The entry was not saved.") : problem);
  panel_->refusal()->show();
  show();
}

void QuickEntryController::show() {
  if (!window_) makePanel();
  QScreen* screen = screenUnderPointer();
  const auto centre = [this, screen] {
    window_->adjustSize();
    if (screen) window_->move(screen->availableGeometry().center() - window_->rect().center());
  };
  if (screen) window_->setScreen(screen);
  centre();
  window_->show();
  // Shown, the field wraps its placeholder to the width it was given, which can make the panel taller.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  centre();
  window_->raise();
  window_->activateWindow();
}

void QuickEntryController::keepDraft(ostrel::platform::Defaults& defaults) {
  draft_ = std::make_unique<KeptDraft>(defaults, kQuickEntryDraftKey);
}

void QuickEntryController::hide() {
  if (window_) window_->hide();
}

void QuickEntryController::toggle() {
  if (isVisible()) hide();
  else show();
}

bool QuickEntryController::isVisible() const { return window_ && window_->isVisible(); }

void QuickEntryController::useHotKey(std::unique_ptr<ostrel::platform::GlobalHotKey> hotKey,
                                     ostrel::platform::Preferences& preferences) {
  hotKey_ = std::move(hotKey);
  preferences_ = &preferences;
  connect(hotKey_.get(), &ostrel::platform::GlobalHotKey::activated, this, &QuickEntryController::toggle);
  connect(hotKey_.get(), &ostrel::platform::GlobalHotKey::statusChanged, this,
          &QuickEntryController::hotKeyStatusChanged);
  connect(&preferences, &ostrel::platform::Preferences::changed, this, [this](const QString& key) {
    if (key == QLatin1String(kQuickEntryHotKeyKey)) applyHotKey();
  });
  applyHotKey();
}

void QuickEntryController::applyHotKey() {
  const QKeySequence chord = storedQuickEntryHotKey(*preferences_);
  if (appliedChord_ == chord) return;
  appliedChord_ = chord;
  hotKeyChord_ = chord;
  const HotKeyVerdict verdict = judgeHotKey(chord);
  refusal_ = verdict.kind == HotKeyVerdict::Kind::refused ? verdict.message : QString();
  // A refused chord is never grabbed; the one held before is let go all the same.
  hotKey_->setKey(refusal_.isEmpty() ? chord : QKeySequence());
  emit hotKeyStatusChanged();
}

ostrel::platform::HotKeyStatus QuickEntryController::hotKeyStatus() const {
  if (!hotKey_) return {ostrel::platform::HotKeyState::unsupported, {}};
  if (!refusal_.isEmpty()) return {ostrel::platform::HotKeyState::refused, {}};
  return hotKey_->status();
}

QString QuickEntryController::hotKeyStatusText() const {
  if (!refusal_.isEmpty()) return refusal_;
  return nuvra::hotKeyStatusText(hotKeyStatus(), hotKeyChord_);
}

QAction* addQuickEntryCommand(QMenu& menu, QuickEntryController& controller) {
  QAction* item = menu.addAction(QuickEntryController::tr("Quick Entry…"));
  QObject::connect(item, &QAction::triggered, &controller, &QuickEntryController::show);
  return item;
}

}  // namespace nuvra

#include "moc_quick_entry_controller.cpp"

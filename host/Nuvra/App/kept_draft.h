// A text the user is writing, kept under one key of the user defaults so that it outlives a quit,
// a closed window, a kill or a crash: written once the typing pauses, every few seconds of typing
// that goes on without a pause, and when the object goes. An empty text (a draft saved as an entry,
// or erased) removes the key at once, so a saved draft never comes back at the next start. Main
// thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/defaults.h"

namespace nuvra {

// The composer's one app-wide draft, and the quick-entry panel's text.
inline const QString kComposerDraftKey = QStringLiteral("nuvra.composer.draft");
inline const QString kQuickEntryDraftKey = QStringLiteral("nuvra.quickEntry.draft");

class KeptDraft : public QObject {
 public:
  // How long after the last change the text is written, and how long a change waits at most.
  static constexpr int kSettleMs = 500;
  static constexpr int kLongestWaitMs = 2000;

  // `defaults` must outlive the object.
  KeptDraft(ostrel::platform::Defaults& defaults, QString key, QObject* parent = nullptr);
  // Writes a text still waiting to be.
  ~KeptDraft() override;

  // What the key holds; empty when it holds nothing.
  QString text() const;
  // `text` is what the user is writing now.
  void keep(const QString& text);

 private:
  void write();

  ostrel::platform::Defaults& defaults_;
  QString key_;
  QString text_;
  QTimer settle_;
  QElapsedTimer waiting_;  // since the oldest change not written
};

}  // namespace nuvra

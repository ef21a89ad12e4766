/*
 * Restarts a short timer on each change and writes to the defaults when it fires, or sooner once
 * the text has waited too long.
 */
#include "Nuvra/App/kept_draft.h"

namespace nuvra {

KeptDraft::KeptDraft(ostrel::platform::Defaults& defaults, QString key, QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &KeptDraft::write);
}

KeptDraft::~KeptDraft() {
  if (settle_.isActive()) write();
}

QString KeptDraft::text() const { return defaults_.value(key_).toString(); }

void KeptDraft::keep(const QString& text) {
  text_ = text;
  // An idle timer means nothing is unwritten, so the longest wait counts from this change.
  if (!settle_.isActive()) waiting_.start();
  if (text_.isEmpty() || waiting_.elapsed() >= kLongestWaitMs) write();
  else settle_.start();
}

void KeptDraft::write() {
  settle_.stop();
  if (text_.isEmpty()) defaults_.remove(key_);
  else defaults_.setValue(key_, text_);
}

}  // namespace nuvra

// Waiting in a test for what a store does behind the window.
#pragma once

#include <QtTest/QTest>

#include "Nuvra/Store/journal_face.h"

namespace nuvra {

// Runs the event loop until the store's journal has taken every save made so far: written to its
// day file and recorded, or refused. False after `timeoutMs`.
inline bool waitUntilTaken(const JournalFace& store, int timeoutMs = 30'000) {
  return QTest::qWaitFor([&] { return store.pendingIds().isEmpty(); }, timeoutMs);
}

}  // namespace nuvra

// Waiting in a test for what a store does behind the window.
#pragma once

#include <QtTest/QTest>

#include "Nuvra/Store/nuvra_store.h"

namespace nuvra {

// Runs the event loop until the store's journal has taken every save made so far: written to its
// day file and recorded, or refused. False after `timeoutMs`.
inline bool waitUntilTaken(const NuvraStore& store, int timeoutMs = 30'000) {
  return QTest::qWaitFor([&] { return store.pendingIds().isEmpty(); }, timeoutMs);
}

}  // namespace nuvra

// The store behind a workspace session's face, for tests, tools and benchmarks that reach the
// store's test-only members (NuvraStore's block marked so). The one place that downcasts the face.
#pragma once

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/Store/nuvra_store.h"

namespace nuvra {

// The session's store of its root journal; throws std::bad_cast should it be another face.
inline NuvraStore& primaryStoreOf(const NuvraSession& session) {
  return dynamic_cast<NuvraStore&>(*session.primaryStore);
}

}  // namespace nuvra

#include "Nuvra/App/workspace_database.h"

#include "OstrelCore/binding_error.h"
#include "OstrelShell/Workspace/WorkspaceStore.h"

namespace nuvra {

using ostrel::workspace::WorkspaceStore;

std::optional<QString> prepareWorkspaceDatabase(const QString& workspaceId, const QString& dataLocation) {
  const auto url = WorkspaceStore::defaultWorkspaceURL(workspaceId, dataLocation);
  if (!url) return std::nullopt;
  try {
    WorkspaceStore::open(*url);  // released at once
  } catch (const ostrel::binding::store::StoreError&) {
    return std::nullopt;
  } catch (const ostrel::binding::BindingInternalError&) {
    return std::nullopt;
  }
  return *url;
}

}  // namespace nuvra

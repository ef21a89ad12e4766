// The documents schema: only its meta table; the document tables themselves
// belong to the journal schema.
#include "store/schemas/lists.h"

namespace ostrel::store::schemas {

std::vector<Migration> documents_migrations() {
  return {
      {1,
       {
           R"(CREATE TABLE documents_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))",
       }},
  };
}

}  // namespace ostrel::store::schemas

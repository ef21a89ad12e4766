/*
 * Pairs each built-in schema with its meta table name and migration list, taking the schema
 * version from the list itself so the two cannot drift apart.
 */
#include "store/schemas.h"
#include "store/schemas/lists.h"

namespace ostrel::store {
namespace {

SchemaBundle make(std::string meta_table, std::vector<Migration> migrations) {
  // Must be read before the list is moved into the bundle below.
  const std::uint32_t version = migrations.empty() ? 0 : migrations.back().version;
  return {std::move(meta_table), version, std::move(migrations)};
}

}  // namespace

SchemaBundle schema_bundle(AppSchema app) {
  switch (app) {
    case AppSchema::nuvra: return make("nuvra_meta", schemas::nuvra_migrations());
    case AppSchema::brackwheel: return make("brackwheel_meta", schemas::brackwheel_migrations());
    case AppSchema::documents: return make("documents_meta", schemas::documents_migrations());
    case AppSchema::edit: return make("edit_meta", schemas::edit_migrations());
  }
  return {};
}

}  // namespace ostrel::store

// The built-in database schemas, each handed out as a bundle for the migration runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/migrate.h"

namespace ostrel::store {

// The value of each case is its wire value.
enum class AppSchema {
  nuvra = 1,       // journal schema, meta table "nuvra_meta"
  brackwheel = 2,  // task schema, "brackwheel_meta"
  documents = 3,   // documents schema, "documents_meta"
  edit = 4,        // editor-state schema, "edit_meta"
};

struct SchemaBundle {
  std::string meta_table;
  std::uint32_t schema_version = 0;   // the version of the last migration
  std::vector<Migration> migrations;  // ascending by version
};

// A fresh copy of the bundle of `app`.
SchemaBundle schema_bundle(AppSchema app);

}  // namespace ostrel::store

// The migration lists of the built-in schemas, one source file each. A database
// file is a persisted format: released versions never change, new ones are appended.
#pragma once

#include <vector>

#include "store/migrate.h"

namespace ostrel::store::schemas {

std::vector<Migration> nuvra_migrations();
std::vector<Migration> brackwheel_migrations();
std::vector<Migration> documents_migrations();
std::vector<Migration> edit_migrations();

}  // namespace ostrel::store::schemas

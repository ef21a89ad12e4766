// Host binding of libostrel_store: SQLite databases with their schemas brought up to date,
// queried with JSON parameters and rows, and the editor-state database. The values and
// StoreError, thrown by every call but schemaBundle, are abi_gen's, from abi/ostrel_store_abi.h.
#pragma once

#include "OstrelBinding/ostrel_store_calls.h"

// Each core library's shared object exports exactly its entry points.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exported_symbols.h"
#include "program_path.h"

namespace {

// Compares the defined dynamic symbols that nm reports for the sync, clock and store libraries
// with a fixed list for each. Whole sets are compared, so a symbol that goes missing and a helper
// that leaks out both fail the test, while the order in which nm prints them plays no part. Adding
// or removing an entry point in one of these libraries means changing its list here as well.
TEST(Exports, EachLibraryExportsExactlyItsEntryPoints) {
  struct Case {
    std::string path;
    std::set<std::string> symbols;
  };
  // A function, constructor or method appears twice, as a checksum symbol and as an fn symbol:
  // sync has 3 of each plus 3 buffer and version symbols, 9 in total. The clone and free symbols
  // of the store have no checksum partner, and clock lists no buffer_from_bytes.
  const Case cases[] = {
      {besideProgram(OSTREL_SYNC_LIBRARY),
       {"ostrel_sync_buffer_free", "ostrel_sync_buffer_from_bytes", "ostrel_sync_contract_version",
        "ostrel_sync_checksum_func_merge_envelope_lists", "ostrel_sync_checksum_func_merge_records",
        "ostrel_sync_checksum_func_plan_replica_merge", "ostrel_sync_fn_func_merge_envelope_lists",
        "ostrel_sync_fn_func_merge_records", "ostrel_sync_fn_func_plan_replica_merge"}},
      {besideProgram(OSTREL_CLOCK_LIBRARY),
       {"ostrel_clock_buffer_free", "ostrel_clock_contract_version", "ostrel_clock_checksum_func_genesis",
        "ostrel_clock_checksum_func_monotonic_next", "ostrel_clock_fn_func_genesis",
        "ostrel_clock_fn_func_monotonic_next"}},
      {besideProgram(OSTREL_STORE_LIBRARY),
       {"ostrel_store_buffer_free",
        "ostrel_store_buffer_from_bytes",
        "ostrel_store_contract_version",
        "ostrel_store_checksum_constructor_editdb_open",
        "ostrel_store_checksum_constructor_sqlitedb_open",
        "ostrel_store_checksum_constructor_sqlitedb_open_in_memory",
        "ostrel_store_checksum_func_check_file",
        "ostrel_store_checksum_func_open_and_run_migrations",
        "ostrel_store_checksum_func_schema_bundle",
        "ostrel_store_checksum_method_editdb_get_setting",
        "ostrel_store_checksum_method_editdb_list_recents",
        "ostrel_store_checksum_method_editdb_remove_recent",
        "ostrel_store_checksum_method_editdb_set_setting",
        "ostrel_store_checksum_method_editdb_touch_recent",
        "ostrel_store_checksum_method_sqlitedb_all_json",
        "ostrel_store_checksum_method_sqlitedb_run_migrations",
        "ostrel_store_checksum_method_sqlitedb_schema_version",
        "ostrel_store_fn_clone_editdb",
        "ostrel_store_fn_clone_sqlitedb",
        "ostrel_store_fn_constructor_editdb_open",
        "ostrel_store_fn_constructor_sqlitedb_open",
        "ostrel_store_fn_constructor_sqlitedb_open_in_memory",
        "ostrel_store_fn_free_editdb",
        "ostrel_store_fn_free_sqlitedb",
        "ostrel_store_fn_func_check_file",
        "ostrel_store_fn_func_open_and_run_migrations",
        "ostrel_store_fn_func_schema_bundle",
        "ostrel_store_fn_method_editdb_get_setting",
        "ostrel_store_fn_method_editdb_list_recents",
        "ostrel_store_fn_method_editdb_remove_recent",
        "ostrel_store_fn_method_editdb_set_setting",
        "ostrel_store_fn_method_editdb_touch_recent",
        "ostrel_store_fn_method_sqlitedb_all_json",
        "ostrel_store_fn_method_sqlitedb_run_migrations",
        "ostrel_store_fn_method_sqlitedb_schema_version"}},
  };
  // exportedSymbols returns an empty set when nm cannot be started or prints nothing usable; no
  // expected set is empty, so that fails here too. The path tells which library differed.
  for (const auto& c : cases) EXPECT_EQ(exportedSymbols(c.path), c.symbols) << c.path;
}

}  // namespace

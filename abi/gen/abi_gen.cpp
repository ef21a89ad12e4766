// Writes what follows mechanically from a core library's interface list:
//   abi_gen c-header <lib> <out>   the library's plain C header
//   abi_gen c-check <lib> <out>    a C program that holds that header to the library's entry
//                                  points and checksums
//   abi_gen core <lib> <out> [name...]  the library's extern "C" entry points (C++), but for the
//                                  working entry points of the functions and methods named,
//                                  which the library writes by hand
//   abi_gen host-header <lib> <out>  the host binding's wrapper declarations (C++)
//   abi_gen host <lib> <out>       the host binding's wrapper definitions (C++)
//   abi_gen host-values-header <lib> <out>  the host's values of the crossing types, their wire
//                                  maps and hashes (C++)
//   abi_gen host-values <lib> <out>  what those leave to a source file: the errors' factories,
//                                  descriptions and comparisons (C++)
// Every text comes from the declarations, so it cannot drift from the checksums.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gen/emit.h"
#include "ostrel_clock_abi.h"
#include "ostrel_editor_abi.h"
#include "ostrel_markdown_abi.h"
#include "ostrel_records_abi.h"
#include "ostrel_search_abi.h"
#include "ostrel_store_abi.h"
#include "ostrel_sync_abi.h"
#include "ostrel_ffitest_abi.h"

namespace {

using namespace ostrel::abi::gen;

struct LibraryText {
  std::string_view name;
  std::string_view summary;
  Interface (*describe)();
  std::string_view host_header = {};  // the binding's hand-written header, when not in OstrelBinding/
  std::string_view requires_library = {};  // whose values it uses and whose check passes first
};

template <class Classes, class Declarations, const char* Name>
Interface describe() {
  return interface_of<Classes, Declarations>(Name);
}

#define OSTREL_NAME(lib) constexpr char lib##_name[] = #lib;
OSTREL_NAME(clock)
OSTREL_NAME(editor)
OSTREL_NAME(markdown)
OSTREL_NAME(records)
OSTREL_NAME(search)
OSTREL_NAME(store)
OSTREL_NAME(sync)
OSTREL_NAME(ffitest)
#undef OSTREL_NAME
#define OSTREL_DESCRIBE(lib) &describe<ostrel::abi::lib::classes, ostrel::abi::lib::declarations, lib##_name>

constexpr LibraryText kLibraries[] = {
    {"clock", "the monotonic clock.", OSTREL_DESCRIBE(clock)},
    {"editor", "the markdown editor's text algorithms; no function fails.", OSTREL_DESCRIBE(editor)},
    {"markdown", "pure text functions over day files, revisions, reconcile plans, tags, titles and pages.",
     OSTREL_DESCRIBE(markdown)},
    {"records", "the six facades over a workspace database and the pure record functions.",
     OSTREL_DESCRIBE(records), {}, "markdown"},
    {"search", "the search language and the chip model of the search field.", OSTREL_DESCRIBE(search)},
    {"store", "database objects over SQLite files, schema bundles and migrations.", OSTREL_DESCRIBE(store)},
    {"sync", "the replica merge of syncable records, JSON text in and out.", OSTREL_DESCRIBE(sync)},
    {"ffitest", "a library that exists only to exercise the calling conventions in tests.",
     OSTREL_DESCRIBE(ffitest), "ostrel_ffitest.h"},
};

const LibraryText* library(std::string_view name) {
  for (const LibraryText& l : kLibraries)
    if (l.name == name) return &l;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: abi_gen c-header|c-check|core|host-header|host|host-values-header|host-values <library> "
                 "<out> [name...]\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  const std::string_view lib = argv[2];
  const LibraryText* found = library(lib);
  if (found == nullptr) {
    std::cerr << "abi_gen: no library " << lib << "\n";
    return 2;
  }
  const Interface iface = found->describe();
  std::optional<Interface> required;
  if (!found->requires_library.empty()) required = library(found->requires_library)->describe();
  const std::string header =
      found->host_header.empty() ? "OstrelBinding/ostrel_" + std::string(lib) + ".h" : std::string(found->host_header);
  std::string text;
  if (mode == "c-header")
    text = c_header(iface, found->summary);
  else if (mode == "c-check")
    text = c_check(iface);
  else if (mode == "core")
    text = core_entries(iface, std::set<std::string>(argv + 4, argv + argc));
  else if (mode == "host-header")
    text = host_declarations(iface, header, found->requires_library);
  else if (mode == "host")
    text = host_wrappers(iface, found->requires_library, header);
  else if (mode == "host-values-header")
    text = host_values_header(iface, required ? &*required : nullptr);
  else if (mode == "host-values")
    text = host_values_source(iface, required ? &*required : nullptr);
  else {
    std::cerr << "abi_gen: no mode " << mode << "\n";
    return 2;
  }
  // Rewritten only when it changes, so that nothing downstream rebuilds for nothing.
  {
    std::ifstream old(argv[3], std::ios::binary);
    std::stringstream current;
    current << old.rdbuf();
    if (old && current.str() == text) return 0;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << text;
  return out ? 0 : 1;
}

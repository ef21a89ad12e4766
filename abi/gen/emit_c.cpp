// The plain C header of a library, and the C program that holds it to the library.
#include <algorithm>
#include <set>
#include <sstream>

#include "gen/emit.h"
#include "gen/text.h"

namespace ostrel::abi::gen {

namespace {

// Raw text with a five-character library placeholder in angle brackets, which c_header replaces by
// the full prefix such as ostrel_records. The rules here are what C callers rely on for ownership
// and encoding, so a change in how buffers or handles behave has to be carried into this text by
// hand.
constexpr std::string_view kConventions = R"(/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with <lib>_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   <lib>_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   <lib>_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (<lib>_fn_clone_<class>) and keep your own,
 *   which <lib>_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, <lib>_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each <lib>_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */
)";

// Collects the type definitions that follow the signatures, cutting at "; ". For "f(A) -> B; A =
// x; B = y" the part before the first separator is skipped and "A = x" and "B = y" are kept. The
// set drops definitions shared by several entries and returns the rest sorted by text, not in
// declaration order.
std::vector<std::string> definitions(const Interface& iface) {
  std::set<std::string> seen;
  for (const Entry& e : iface.entries) {
    std::string_view rest = e.signature;
    std::size_t at = rest.find("; ");
    while (at != std::string_view::npos) {
      rest.remove_prefix(at + 2);
      // Looking for the next separator before inserting lets the last definition work unchanged:
      // at is then npos, substr takes the whole remainder and the loop ends.
      at = rest.find("; ");
      seen.insert(std::string(rest.substr(0, at)));
    }
  }
  return {seen.begin(), seen.end()};
}

// Builds the parameter list in two spellings that must agree in types and order. A method with one
// String parameter named path gives "uint64_t self, CoreBuffer path, CoreCallStatus* status" for
// the header, and "uint64_t, CoreBuffer, CoreCallStatus*" for the pointer types in c_check.
std::string c_params(const Entry& e, bool with_kinds) {
  std::string out;
  if (e.kind == EntryKind::Method) out += with_kinds ? "uint64_t self, " : "uint64_t, ";
  for (const Param& p : e.params) {
    out += p.c_type;
    if (with_kinds) out += " " + ident(p.name);
    // CoreBuffer alone does not tell a C caller what to encode, so the kind is noted beside the
    // name. A String is left out because its buffer holds the plain UTF-8 bytes, without an
    // encoded length.
    if (with_kinds && p.c_type == "CoreBuffer" && p.kind != "String") out += " /* " + p.kind + " */";
    out += ", ";
  }
  // The status pointer always closes the list, so the ", " left by the last parameter never
  // dangles, even with no parameters at all.
  return out + (with_kinds ? "CoreCallStatus* status" : "CoreCallStatus*");
}

// A prototype, its parameters one to a line when it would be long.
std::string prototype(const std::string& result, const std::string& name, const std::string& params) {
  // The size includes the line break, so a prototype of up to 110 visible characters stays on one
  // line.
  std::string line = result + " " + name + "(" + params + ");\n";
  if (line.size() <= 111) return line;
  std::string out = result + " " + name + "(\n    ";
  int depth = 0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Depth is above zero inside a kind comment, where a comma belongs to the kind's text and must
    // not start a new line.
    if (params.compare(i, 2, "/*") == 0) ++depth;
    if (params.compare(i, 2, "*/") == 0) --depth;
    if (params[i] == ',' && depth == 0) {
      // Three spaces are enough: the blank that followed the comma in params is copied next and
      // completes the indent of four.
      out += ",\n   ";
      continue;
    }
    out += params[i];
  }
  return out + ");\n";
}

// A constructor hands C a new object's handle, so its type is fixed here instead of being read
// from the declared result. The header and the check both use this, which keeps their prototypes
// equal.
std::string c_result(const Entry& e) { return e.kind == EntryKind::Constructor ? "uint64_t" : e.result_c_type; }

// Joins doc, result and typed error, as in "Opens it. -> Bool ! OpenError"; the "!" part is left
// out when error is empty. The doc text lands inside a C block comment, so it must not contain the
// mark that ends one.
std::string comment(const Entry& e) {
  std::string line = e.doc + " -> " + e.result_kind;
  if (!e.error.empty()) line += " ! " + e.error;
  return "/* " + line + " */\n";
}

// Gives the macro name to both c_header, which defines it, and c_check, which compares it, so the
// two cannot drift apart.
std::string checksum_macro(const Interface& iface, const Entry& e) {
  return upper("OSTREL_" + iface.library + "_CHECKSUM_" + check_name(e));
}

}  // namespace

std::string c_header(const Interface& iface, std::string_view summary) {
  const std::string lib = "ostrel_" + iface.library;
  const std::string guard = upper(lib) + "_H";
  std::ostringstream o;
  o << "/* lib" << lib << ": " << summary << "\n"
    << " * Plain C11, written by abi_gen from abi/" << lib << "_abi.h (target abi_c_headers). */\n"
    << "#ifndef " << guard << "\n#define " << guard << "\n\n#include \"ostrel_abi.h\"\n\n";
  std::string conventions(kConventions);
  // Each pass searches from the start again. The loop ends because the replacement never contains
  // the placeholder itself.
  for (std::size_t at; (at = conventions.find("<lib>")) != std::string::npos;) conventions.replace(at, 5, lib);
  o << conventions << "\n";
  const std::vector<std::string> defs = definitions(iface);
  if (!defs.empty()) {
    o << "/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):\n";
    for (const std::string& d : defs) o << " *   " << d << "\n";
    o << " */\n\n";
  }
  o << "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  o << "/* OSTREL_CONTRACT_VERSION of the library. */\nuint32_t " << lib << "_contract_version(void);\n";
  // The same has_buffers test guards this function in c_check, core_entries and host_wrappers. All
  // four must agree, or a caller would name a symbol that the library does not define.
  if (has_buffers(iface))
    o << "/* A new buffer holding a copy of the bytes, for one argument. */\nCoreBuffer " << lib
      << "_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);\n";
  o << "/* Releases a buffer the library returned. */\nvoid " << lib
    << "_buffer_free(CoreBuffer buf, CoreCallStatus* status);\n";
  for (const ClassInfo& c : iface.classes) {
    o << "\n/* ---- " << c.name << ": objects of class " << c.tag << " ---- */\n";
    o << "/* One more reference to the object; returns the same handle. */\nuint64_t " << lib << "_fn_clone_" << c.tag
      << "(uint64_t handle, CoreCallStatus* status);\n";
    o << "/* Releases one reference; the last closes the object. */\nvoid " << lib << "_fn_free_" << c.tag
      << "(uint64_t handle, CoreCallStatus* status);\n";
    // Entries are matched to their class by tag. One whose tag is not in iface.classes gets no
    // prototype here, while c_check still takes its address, so the check program would not
    // compile.
    for (const Entry& e : iface.entries)
      if (e.kind != EntryKind::Function && e.cls == c.tag)
        o << comment(e) << prototype(c_result(e), lib + "_fn_" + call_name(e), c_params(e, true));
  }
  // Holds back the heading until a free function turns up, so a library with classes alone gets no
  // empty section.
  bool first = true;
  for (const Entry& e : iface.entries) {
    if (e.kind != EntryKind::Function) continue;
    if (first) o << "\n/* ---- Functions ---- */\n";
    first = false;
    o << comment(e) << prototype(c_result(e), lib + "_fn_" + call_name(e), c_params(e, true));
  }
  o << "\n/* ---- Interface checksums, in the order of the check ---- */\n";
  for (const Entry& e : iface.entries)
    o << "#define " << checksum_macro(iface, e) << " " << e.checksum << "u\nuint16_t " << lib << "_checksum_"
      << check_name(e) << "(void);\n";
  o << "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
  return o.str();
}

// Writes a C program that tests the header in two stages. Compiling it compares the prototypes and
// checksum macros with this interface; running it compares the macros and the contract version
// with the linked library, and any failure gives exit status 1.
std::string c_check(const Interface& iface) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "/* Written by abi_gen: holds " << lib << ".h to the interface the library was built from. Each\n"
    << "   entry point initialises a pointer of its built type, so a prototype that differs does not\n"
    << "   compile; each checksum is compared with the library's. */\n"
    << "#include <stdio.h>\n\n#include \"" << lib << ".h\"\n\n";
  // Numbers the pointers entry_0, entry_1 and so on. The final value is reused below to list them
  // all in the entries table, so each pointer has to be written through take.
  int n = 0;
  auto take = [&](const std::string& result, const std::string& params, const std::string& name) {
    o << "static " << result << " (*const entry_" << n++ << ")(" << params << ") = &" << name << ";\n";
  };
  // The parameter list is spelled "void" because in C11 empty parentheses declare no prototype,
  // and the compiler would then have nothing to compare.
  take("uint32_t", "void", lib + "_contract_version");
  if (has_buffers(iface)) take("CoreBuffer", "CoreBytes, CoreCallStatus*", lib + "_buffer_from_bytes");
  take("void", "CoreBuffer, CoreCallStatus*", lib + "_buffer_free");
  for (const ClassInfo& c : iface.classes) {
    take("uint64_t", "uint64_t, CoreCallStatus*", lib + "_fn_clone_" + c.tag);
    take("void", "uint64_t, CoreCallStatus*", lib + "_fn_free_" + c.tag);
  }
  for (const Entry& e : iface.entries) {
    take(c_result(e), c_params(e, false), lib + "_fn_" + call_name(e));
    // Both values come from the same interface when the files are written together. The assertion
    // stops the build when a header from an earlier run is compiled with a newer check.
    o << "_Static_assert(" << checksum_macro(iface, e) << " == " << e.checksum << "u, \"" << check_name(e)
      << "\");\n";
  }
  o << "\nstruct Checksum {\n  const char* name;\n  uint16_t (*actual)(void);\n  unsigned expected;\n};\n\n"
    << "static const struct Checksum checksums[] = {\n";
  for (const Entry& e : iface.entries)
    o << "    {\"" << check_name(e) << "\", &" << lib << "_checksum_" << check_name(e) << ", "
      << checksum_macro(iface, e) << "},\n";
  // The zero row ends the checksum loop, which stops at a null name, and keeps the array from
  // being empty when there are no entries. The printed count subtracts it again.
  o << "    {0, 0, 0}};\n\nint main(void) {\n  int failures = 0;\n  void (*const entries[])(void) = {\n";
  // The cast gives pointers of different types one common type so that they fit in a single array.
  // They are compared with null and never called through that type.
  for (int i = 0; i < n; ++i) o << "      (void (*)(void))entry_" << i << ",\n";
  o << "  };\n  for (unsigned i = 0; i < sizeof entries / sizeof entries[0]; ++i)\n"
    << "    if (entries[i] == 0) ++failures;\n";
  o << "  if (" << lib << "_contract_version() != OSTREL_CONTRACT_VERSION) {\n"
    << "    fprintf(stderr, \"contract version %u\\n\", (unsigned)" << lib << "_contract_version());\n"
    << "    ++failures;\n  }\n"
    << "  for (const struct Checksum* c = checksums; c->name != 0; ++c)\n"
    << "    if (c->actual() != c->expected) {\n"
    << "      fprintf(stderr, \"checksum of %s: %u, the header says %u\\n\", c->name, (unsigned)c->actual(), "
       "c->expected);\n"
    << "      ++failures;\n    }\n"
    << "  printf(\"" << lib << ": %u entry points, %u checksums, %d failures\\n\", (unsigned)(sizeof entries / "
       "sizeof entries[0]), (unsigned)(sizeof checksums / sizeof checksums[0] - 1), failures);\n"
    << "  return failures == 0 ? 0 : 1;\n}\n";
  return o.str();
}

}  // namespace ostrel::abi::gen

// Names and small text helpers shared by the writers.
#pragma once

#include <cctype>
#include <string>

#include "gen/emit.h"

namespace ostrel::abi::gen {

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A name as a C and C++ parameter: a keyword gets a trailing underscore.
inline std::string ident(std::string name) {
  for (const char* keyword :
       {"and", "class", "default", "delete", "new", "not", "operator", "or", "template", "this", "union"})
    if (name == keyword) return name + "_";
  return name;
}

// "create_in_journal" -> "createInJournal", a usable parameter name.
inline std::string camel(const std::string& s) {
  std::string out;
  bool up = false;
  for (char c : s) {
    if (c == '_') {
      up = true;
      continue;
    }
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = false;
  }
  return ident(out);
}

// The entry point's name after "ostrel_<lib>_fn_" (and after "_checksum_").
inline std::string call_name(const Entry& e) {
  switch (e.kind) {
    case EntryKind::Function: return "func_" + e.name;
    case EntryKind::Method: return "method_" + e.cls + "_" + e.name;
    case EntryKind::Constructor: break;
  }
  return "constructor_" + e.cls + "_" + e.name;
}
inline std::string check_name(const Entry& e) { return call_name(e); }

// "abi::<lib>::fn::<name>" and the like: the declaration of an entry, under namespace ostrel.
inline std::string declaration(const Interface& iface, const Entry& e) {
  const std::string ns = "abi::" + iface.library + "::";
  switch (e.kind) {
    case EntryKind::Function: return ns + "fn::" + e.name;
    case EntryKind::Method: return ns + "method::" + e.cls + "_" + e.name;
    case EntryKind::Constructor: break;
  }
  return ns + "ctor::" + e.cls + "_" + e.name;
}

// Whether any value crosses in a buffer; a library without has no buffer_from_bytes.
inline bool has_buffers(const Interface& iface) {
  for (const Entry& e : iface.entries) {
    if (e.result_c_type == "CoreBuffer") return true;
    for (const Param& p : e.params)
      if (p.c_type == "CoreBuffer") return true;
  }
  return false;
}

}  // namespace ostrel::abi::gen

// A core library's extern "C" entry points: each lifts its arguments in the guarded call and
// calls the object's method, the constructor or the library's function of the same name. A
// function is looked up in namespace ostrel::<lib>::entry, which the library's ffi_bind.h opens
// onto the library and where it adapts a function whose C++ form differs.
#include <sstream>

#include "gen/emit.h"
#include "gen/text.h"

namespace ostrel::abi::gen {

namespace {

// Forwards a parameter pack without needing a header for std::forward. For an lvalue argument
// decltype(a) is a reference such as T&, which collapses back to T&; for a temporary it is T&&, so
// the value can be moved on.
constexpr std::string_view kForward = "static_cast<decltype(a)&&>(a)...";

// Returns the text of a generic lambda that guarded receives as the work to do. The decltype(auto)
// result keeps a returned reference a reference, so the lambda itself adds no copy.
std::string body(const Interface& iface, const Entry& e) {
  const std::string fwd(kForward);
  switch (e.kind) {
    case EntryKind::Function:
      return "[](auto&&... a) -> decltype(auto) { return ::ostrel::" + iface.library + "::entry::" + e.name + "(" +
             fwd + "); }";
    case EntryKind::Method:
      return "[](auto& self, auto&&... a) -> decltype(auto) { return self." + e.name + "(" + fwd + "); }";
    // Leaves the switch for the return below it, so the function ends in a return, and having no
    // default lets a compiler warn when an EntryKind is added.
    case EntryKind::Constructor: break;
  }
  // A constructor is called as a static function of the class that Wire maps the tag to, since
  // there is no object yet to call it on.
  return "[](auto&&... a) -> decltype(auto) { return ::ostrel::ffi::Wire<::ostrel::abi::" + iface.library +
         "::" + e.cls + ">::object::" + e.name + "(" + fwd + "); }";
}

}  // namespace

// Writes the support functions first, then a checksum function and a working entry point per
// entry. Names and parameter types have to match c_header's prototypes, since C callers are
// compiled against those.
std::string core_entries(const Interface& iface, const std::set<std::string>& by_hand) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h: every C entry point of lib" << lib << ".\n"
    << "#include \"" << iface.library << "/ffi_bind.h\"\n\n";
  o << "extern \"C\" uint32_t " << lib << "_contract_version(void) { return OSTREL_CONTRACT_VERSION; }\n";
  o << "extern \"C\" void " << lib << "_buffer_free(CoreBuffer buf, CoreCallStatus* status) {\n"
    << "  ::ostrel::ffi::buffer_free(buf, status);\n}\n";
  if (has_buffers(iface))
    o << "extern \"C\" CoreBuffer " << lib << "_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status) {\n"
      << "  return ::ostrel::ffi::buffer_from_bytes(bytes, status);\n}\n";
  for (const ClassInfo& c : iface.classes) {
    const std::string object = "::ostrel::ffi::Wire<::ostrel::abi::" + iface.library + "::" + c.tag + ">::object";
    o << "extern \"C\" uint64_t " << lib << "_fn_clone_" << c.tag << "(uint64_t handle, CoreCallStatus* status) {\n"
      << "  return ::ostrel::ffi::clone_handle<" << object << ">(handle, status);\n}\n";
    o << "extern \"C\" void " << lib << "_fn_free_" << c.tag << "(uint64_t handle, CoreCallStatus* status) {\n"
      << "  ::ostrel::ffi::free_handle<" << object << ">(handle, status);\n}\n";
  }
  for (const Entry& e : iface.entries) {
    o << "\nextern \"C\" uint16_t " << lib << "_checksum_" << check_name(e) << "(void) {\n"
      << "  return ::ostrel::abi::checksum<" << "::ostrel::" + declaration(iface, e) << ">;\n}\n";
    // The skip comes after the checksum function, so a hand-written entry still takes part in the
    // interface check. The match is on the bare name: the same method name in two classes leaves
    // both to the library.
    if (by_hand.contains(e.name)) continue;
    o << "extern \"C\" " << e.result_c_type << " " << lib << "_fn_" << call_name(e) << "(";
    // Starts with a comma because it continues the argument list after the lambda. A method with a
    // String parameter key gives ", self, incoming_text(key)", qualified in the real output.
    std::string args;
    if (e.kind == EntryKind::Method) {
      o << "uint64_t self, ";
      args += ", self";
    }
    for (const Param& p : e.params) {
      o << p.c_type << " " << ident(p.name) << ", ";
      // A String buffer holds bare UTF-8 and not an encoded value, so it is marked through
      // incoming_text; other arguments go to guarded in their C form.
      args += ", " + (p.kind == "String" ? "::ostrel::ffi::incoming_text<::ostrel::abi::" + iface.library +
                                              "::Library>(" + ident(p.name) + ")"
                                        : ident(p.name));
    }
    // The status is last in the C signature but first in guarded, where the lambda and a variable
    // number of arguments follow it.
    o << "CoreCallStatus* status) {\n  return ::ostrel::ffi::guarded<" << "::ostrel::" + declaration(iface, e) << ">(\n      status, "
      << body(iface, e) << args << ");\n}\n";
  }
  return o.str();
}

}  // namespace ostrel::abi::gen

// The host binding's wrappers of a library: their declarations (the functions, each class with
// its protocol, the classes' wire converters, ensure<Lib>Initialized) after the library's values,
// and their definitions with bindingOf (the values the interface check expects), each lowering,
// calling and lifting through call/callMethod.
#include <sstream>

#include "gen/emit.h"
#include "gen/text.h"

namespace ostrel::abi::gen {

namespace {

// Maps a class tag to its C++ name, as recordsfacade to RecordsFacade. An unknown tag comes back
// unchanged instead of failing, so a mistake would surface when the written code is compiled.
std::string class_name(const Interface& iface, const std::string& tag) {
  for (const ClassInfo& c : iface.classes)
    if (c.tag == tag) return c.name;
  return tag;
}

// Needs a non-empty string that starts with an ASCII lower-case letter: 'r' is 114, and 114 - 97 +
// 65 gives 82, 'R'. An upper-case first letter would turn into another character.
std::string title(std::string s) {
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Used for declarations and definitions alike, so a wrapper's two signatures match. Names go
// through camel here and again where the arguments are passed on.
std::string host_params(const Entry& e) {
  std::string params;
  for (const Param& p : e.params) params += (params.empty() ? "" : ", ") + p.host_type + " " + camel(p.name);
  return params;
}

// What the entry does, and what it throws besides a BindingInternalError.
std::string doc_comment(const Entry& e, const std::string& indent) {
  // The doc text must be a single line, since it follows a line comment mark and anything after a
  // line break would be read as code.
  return indent + "// " + e.doc + (e.error.empty() ? "" : " Throws " + e.error + ".") + "\n";
}

// Writes an abstract protocol with the methods and a class that implements it over a core handle.
// Callers can depend on the protocol and put another implementation in its place. Constructors
// become static functions of the class and are not part of the protocol.
void declare_class(std::ostringstream& o, const Interface& iface, const ClassInfo& c) {
  const std::string protocol = c.name + "Protocol";
  o << "\nclass " << protocol << " {\n public:\n  virtual ~" << protocol << "() = default;\n";
  for (const Entry& e : iface.entries)
    if (e.kind == EntryKind::Method && e.cls == c.tag)
      o << doc_comment(e, "  ") << "  virtual " << e.result_host_type << " " << camel(e.name) << "(" << host_params(e)
        << ") const = 0;\n";
  o << "};\n\nclass " << c.name << " : public CoreObject<abi::" << iface.library << "::" << c.tag
    << ">, public " << protocol << " {\n public:\n  using CoreObject::CoreObject;\n";
  for (const Entry& e : iface.entries)
    if (e.kind == EntryKind::Constructor && e.cls == c.tag)
      o << doc_comment(e, "  ") << "  static std::shared_ptr<" << c.name << "> " << camel(e.name) << "("
        << host_params(e) << ");\n";
  // Result, name and parameters are built exactly as in the protocol loop above; with "override",
  // a difference between the two would not compile.
  for (const Entry& e : iface.entries)
    if (e.kind == EntryKind::Method && e.cls == c.tag)
      o << "  " << e.result_host_type << " " << camel(e.name) << "(" << host_params(e) << ") const override;\n";
  o << "};\n";
}

}  // namespace

std::string host_declarations(const Interface& iface, std::string_view header, std::string_view requires_library) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h: the wrappers of every entry point, included\n"
    << "// by " << header << ". A class's methods take a fresh clone of its handle; an entry\n"
    << "// without a typed error stops the process when it fails.\n"
    << "#pragma once\n\n#include \"OstrelBinding/call.h\"\n";
  if (!requires_library.empty()) o << "#include \"OstrelBinding/ostrel_" << requires_library << "_calls.h\"\n";
  o << "#include \"OstrelBinding/" << lib << "_values.h\"\n\nnamespace ostrel::binding::" << iface.library << " {\n";
  if (!iface.classes.empty()) o << "\n";
  // All classes are declared before the first is defined, because a method may take or return a
  // class that comes later in the list.
  for (const ClassInfo& c : iface.classes) o << "class " << c.name << ";\n";
  for (const ClassInfo& c : iface.classes) declare_class(o, iface, c);
  o << "\n";
  for (const Entry& e : iface.entries)
    if (e.kind == EntryKind::Function)
      o << doc_comment(e, "") << e.result_host_type << " " << camel(e.name) << "(" << host_params(e) << ");\n";
  o << "\n// Runs the interface check now; stops the process on a mismatch. Every call runs it first.\nvoid ensure"
    << title(iface.library) << "Initialized();\n\n}  // namespace ostrel::binding::" << iface.library << "\n\n";
  // A specialisation of Wire has to stand in its own namespace, so the library's namespace is
  // closed first. It comes after the class definitions and before the wrapper bodies that convert
  // these objects.
  if (!iface.classes.empty()) {
    o << "namespace ostrel::binding {\n";
    for (const ClassInfo& c : iface.classes)
      o << "template <> struct Wire<abi::" << iface.library << "::" << c.tag << "> : ObjectWire<" << iface.library
        << "::" << c.name << "> {};\n";
    o << "}  // namespace ostrel::binding\n\n";
  }
  // Declaring the specialisation here makes source files that include the header use the
  // definition from host_wrappers. C++ requires the declaration before a use that would
  // instantiate the general template.
  o << "template <>\nconst ::ostrel::binding::Binding& ::ostrel::binding::bindingOf<::ostrel::abi::" << iface.library
    << "::Library>();\n";
  return o.str();
}

// Defines bindingOf first, then one short body per entry that passes its arguments to call or
// callMethod, and last the function that runs the check on demand.
std::string host_wrappers(const Interface& iface, std::string_view requires_library, std::string_view header) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h: the wrappers declared in " << lib << "_calls.h.\n"
    << "#include \"" << header << "\"\n\n";
  o << "template <>\nconst ::ostrel::binding::Binding& ::ostrel::binding::bindingOf<::ostrel::abi::" << iface.library
    << "::Library>() {\n  static constexpr ChecksumCheck checks[] = {\n";
  // Pairs the library's checksum function with the value computed at compile time from the
  // declaration the host was built with. A library built from another interface returns a
  // different number.
  for (const Entry& e : iface.entries)
    o << "      {&" << lib << "_checksum_" << check_name(e) << ", ::ostrel::abi::checksum<::ostrel::"
      << declaration(iface, e) << ">},\n";
  // A function-local static is built once, on first use, even with several threads. The members
  // are positional: nullptr keeps the place of the missing buffer function so that the required
  // library's pointer, when there is one, still lands in the next slot.
  o << "  };\n  static const Binding binding{\"" << iface.library << "\", &" << lib << "_contract_version, checks, &"
    << lib << "_buffer_free,\n                               "
    << (has_buffers(iface) ? "&" + lib + "_buffer_from_bytes" : std::string("nullptr"));
  // Passes the address of the other library's bindingOf and does not call it, so building this
  // binding does not build that one.
  if (!requires_library.empty())
    o << ",\n                               &bindingOf<::ostrel::abi::" << requires_library << "::Library>()";
  o << "};\n  return binding;\n}\n\nnamespace ostrel::binding::" << iface.library << " {\n";
  for (const Entry& e : iface.entries) {
    const std::string params = host_params(e);
    std::string args;
    // Each argument brings its own leading ", ", which is right after *this in a method call.
    for (const Param& p : e.params) args += ", " + camel(p.name);
    o << "\n";
    if (e.kind == EntryKind::Method) {
      o << e.result_host_type << " " << class_name(iface, e.cls) << "::" << camel(e.name) << "(" << params
        << ") const {\n  return callMethod<" << declaration(iface, e) << ">(*this" << args << ");\n}\n";
    } else {
      const std::string owner = e.kind == EntryKind::Constructor ? class_name(iface, e.cls) + "::" : "";
      // The result is spelled from the class name, as in the class declaration, and owner
      // qualifies the definition as a member of that class.
      const std::string result = e.kind == EntryKind::Constructor
                                     ? "std::shared_ptr<" + class_name(iface, e.cls) + ">"
                                     : e.result_host_type;
      // Without *this in front the leading ", " has to go. The empty case is tested first because
      // substr(2) on an empty string throws.
      o << result << " " << owner << camel(e.name) << "(" << params << ") {\n  return call<"
        << declaration(iface, e) << ">(" << (args.empty() ? "" : args.substr(2)) << ");\n}\n";
    }
  }
  // Goes through the same bindingOf as defined above, so an early check and the wrappers work from
  // one set of expected values.
  o << "\nvoid ensure" << title(iface.library) << "Initialized() { ensureInitialized(bindingOf<abi::" << iface.library
    << "::Library>()); }\n\n}  // namespace ostrel::binding::" << iface.library << "\n";
  return o.str();
}

}  // namespace ostrel::abi::gen

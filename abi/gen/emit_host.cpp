// The host binding's wrappers of a library: its bindingOf (the values the interface check
// expects), one definition per function, method and constructor declared in
// host/OstrelCore/ostrel_<lib>.h, each lowering, calling and lifting through call/callMethod,
// and ensure<Lib>Initialized.
#include <sstream>

#include "gen/emit.h"
#include "gen/text.h"

namespace ostrel::abi::gen {

namespace {

std::string class_name(const Interface& iface, const std::string& tag) {
  for (const ClassInfo& c : iface.classes)
    if (c.tag == tag) return c.name;
  return tag;
}

}  // namespace

std::string host_wrappers(const Interface& iface, std::string_view requires_library) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h: the wrappers declared in\n"
    << "// host/OstrelCore/" << lib << ".h.\n"
    << "#include \"OstrelCore/" << lib << ".h\"\n\n";
  o << "template <>\nconst ::ostrel::binding::Binding& ::ostrel::binding::bindingOf<::ostrel::abi::" << iface.library
    << "::Library>() {\n  static constexpr ChecksumCheck checks[] = {\n";
  for (const Entry& e : iface.entries)
    o << "      {&" << lib << "_checksum_" << check_name(e) << ", ::ostrel::abi::checksum<::ostrel::"
      << declaration(iface, e) << ">},\n";
  o << "  };\n  static const Binding binding{\"" << iface.library << "\", &" << lib << "_contract_version, checks, &"
    << lib << "_buffer_free,\n                               "
    << (has_buffers(iface) ? "&" + lib + "_buffer_from_bytes" : std::string("nullptr"));
  if (!requires_library.empty())
    o << ",\n                               &bindingOf<::ostrel::abi::" << requires_library << "::Library>()";
  o << "};\n  return binding;\n}\n\nnamespace ostrel::binding::" << iface.library << " {\n";
  for (const Entry& e : iface.entries) {
    std::string params, args;
    for (const Param& p : e.params) {
      params += (params.empty() ? "" : ", ") + p.host_type + " " + camel(p.name);
      args += ", " + camel(p.name);
    }
    o << "\n";
    if (e.kind == EntryKind::Method) {
      o << e.result_host_type << " " << class_name(iface, e.cls) << "::" << camel(e.name) << "(" << params
        << ") const {\n  return callMethod<" << declaration(iface, e) << ">(*this" << args << ");\n}\n";
    } else {
      const std::string owner = e.kind == EntryKind::Constructor ? class_name(iface, e.cls) + "::" : "";
      const std::string result = e.kind == EntryKind::Constructor
                                     ? "std::shared_ptr<" + class_name(iface, e.cls) + ">"
                                     : e.result_host_type;
      o << result << " " << owner << camel(e.name) << "(" << params << ") {\n  return call<"
        << declaration(iface, e) << ">(" << (args.empty() ? "" : args.substr(2)) << ");\n}\n";
    }
  }
  std::string title = iface.library;
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  o << "\nvoid ensure" << title << "Initialized() { ensureInitialized(bindingOf<abi::" << iface.library
    << "::Library>()); }\n\n}  // namespace ostrel::binding::" << iface.library << "\n";
  return o.str();
}

}  // namespace ostrel::abi::gen

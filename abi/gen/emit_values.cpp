// The host's values of a library's crossing types: a struct per record, an enum class per
// enumeration without fields, a std::variant of case structs per enumeration with fields, an
// exception class per typed error; each with its wire map (ostrel_wire_map.h) and its hash.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "gen/emit.h"
#include "gen/text.h"

namespace ostrel::abi::gen {

// Turns the parsed description of one library into the text of two C++ files. host_values_header
// walks the types three times, for their declarations, wire maps and hash lines, and
// host_values_source writes the bodies that the header only declares. Both build their names
// through the same helpers (camel, case_ident, lower_first, factory_params), so a change to one
// helper changes declaration, definition and wire map together. Types that the required library
// already has are reused from its header and not written again. Text collects in a string stream
// and is returned; a type that cannot be expressed ends the process with a message on stderr.
std::string case_ident(std::string_view name) { return ident(std::string(name)); }

namespace {

using Form = TypeInfo::Form;

// "ReconcileItem" -> "reconcile_item": the namespace of an enumeration's case structs.
std::string snake(const std::string& name) {
  // An underscore goes before each capital except a leading one, so "RichRunKind" gives
  // "rich_run_kind" and a run of capitals splits letter by letter: "URLItem" gives "u_r_l_item".
  std::string out;
  for (char c : name) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (!out.empty()) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// Needs a non-empty name, since substr(1) throws on an empty one. The result skips ident because
// the keywords listed there are all lower case.
std::string upper_first(const std::string& s) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))) + s.substr(1);
}

// Lowering the first letter can produce a keyword, so the result passes through ident: "Default"
// becomes "default_". The name must not be empty here either.
std::string lower_first(const std::string& s) {
  return ident(static_cast<char>(std::tolower(static_cast<unsigned char>(s[0]))) + s.substr(1));
}

// Type "ReconcileItem" with case "added" gives "reconcile_item::Added". The name is relative to
// the library's namespace; wire_map, which writes outside it, puts the library in front.
std::string case_struct(const TypeInfo& t, const CaseInfo& c) { return snake(t.name) + "::" + upper_first(c.name); }

// "first, second, third" as "<head>first, second,\n<indent>third<tail>", no line past 111.
std::string wrapped(const std::string& head, const std::vector<std::string>& items, const std::string& tail,
                    const std::string& indent) {
  // Heads and items may hold line breaks of their own. What has to fit on the current line is the
  // part before the first break, and what sets the next column is the part after the last one.
  auto first_line = [](const std::string& s) { return s.find('\n') == std::string::npos ? s.size() : s.find('\n'); };
  auto last_line = [](const std::string& s) { return s.rfind('\n') == std::string::npos ? s.size() : s.size() - s.rfind('\n') - 1; };
  std::string out = head;
  std::size_t line = last_line(head);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma belongs to the item, so it counts in the width and never starts a line.
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    const bool multiline = item.find('\n') != std::string::npos;
    // The first item stays with the head, and an item of several lines starts a line of its own.
    // Otherwise the space, the item and, for the last item, the tail must end by column 111: at
    // column 100 an item of 10 characters stays (100 + 1 + 10 = 111) and one of 11 moves down.
    // Items are not split, so a very long one can still run over.
    if (i > 0 && (multiline || line + 1 + first_line(item) + (i + 1 == items.size() ? tail.size() : 0) > 111)) {
      out += "\n" + indent;
      line = indent.size();
    } else if (i > 0) {
      out += " ";
      ++line;
    }
    out += item;
    // The later lines of a multiline item carry their full indentation, so the length of its last
    // line is already the column.
    line = multiline ? last_line(item) : line + item.size();
  }
  return out + tail;
}

void doc_line(std::ostringstream& o, const std::string& indent, const std::string& text) {
  if (!text.empty()) o << indent << "// " << text << "\n";
}

// f.init is pasted directly after the name and must bring its own spacing and "=" or braces; when
// empty, the member is declared without an initializer.
void field_lines(std::ostringstream& o, const std::vector<FieldInfo>& fs, const std::string& indent) {
  for (const FieldInfo& f : fs) {
    o << indent << f.host_type << " " << camel(f.name) << f.init << ";";
    if (!f.doc.empty()) o << "  // " << f.doc;
    o << "\n";
  }
}

// The fields of an error's cases, each once; a name that two cases give different types is refused.
struct MergedField {
  // Taken from the first case that has the field, so that case's doc and initializer are the ones
  // written.
  FieldInfo field;
  std::vector<std::string> cases;
};
// Fields keep the order in which they are first met. Cases a(path) and b(path, code) give path
// with {a, b}, then code with {b}.
std::vector<MergedField> merged(const TypeInfo& t) {
  std::vector<MergedField> out;
  for (const CaseInfo& c : t.cases)
    for (const FieldInfo& f : c.fields) {
      auto same = std::find_if(out.begin(), out.end(), [&](const MergedField& m) { return m.field.name == f.name; });
      if (same == out.end()) {
        out.push_back({f, {c.name}});
      } else if (same->field.host_type != f.host_type) {
        // All cases share one class, and a class cannot have two members of one name with
        // different types, so generation stops here.
        std::cerr << "abi_gen: " << t.name << "." << f.name << " has two types\n";
        std::exit(1);
      } else {
        same->cases.push_back(c.name);
      }
    }
  return out;
}

// Used for both the declaration and the definition of a factory, which keeps the two signatures
// equal. A case without fields gives an empty list.
std::string factory_params(const CaseInfo& c) {
  std::string out;
  for (const FieldInfo& f : c.fields) out += (out.empty() ? "" : ", ") + f.host_type + " " + camel(f.name);
  return out;
}

void declare_record(std::ostringstream& o, const TypeInfo& t) {
  doc_line(o, "", t.doc);
  o << "struct " << t.name << " {\n";
  field_lines(o, t.fields, "  ");
  // Declaring constructors ends aggregate initialization, so the record gets a constructor that
  // takes its fields in order. A declared destructor would also suppress the implicit moves, which
  // the teardown in define_recursive relies on; hence all copy and move members are spelled out.
  if (t.recursive()) {
    std::string params;
    // Parameters after the first default to {}, so trailing fields can be left out. The first has
    // no default, because a call without arguments would then be ambiguous with the default
    // constructor.
    for (std::size_t i = 0; i < t.fields.size(); ++i)
      params += (i ? ", " : "") + t.fields[i].host_type + " " + camel(t.fields[i].name) + (i ? " = {}" : "");
    o << "\n  // Nested to any depth: copied as usual, torn down without recursion.\n"
      << "  " << t.name << "() = default;\n  " << t.name << "(" << params << ");\n"
      << "  " << t.name << "(const " << t.name << "&) = default;\n"
      << "  " << t.name << "(" << t.name << "&&) noexcept = default;\n"
      << "  " << t.name << "& operator=(const " << t.name << "&) = default;\n"
      << "  " << t.name << "& operator=(" << t.name << "&&) noexcept = default;\n"
      << "  ~" << t.name << "();\n";
  }
  o << "  bool operator==(const " << t.name << "&) const = default;\n};\n";
}

void declare_enum(std::ostringstream& o, const TypeInfo& t) {
  doc_line(o, "", t.doc);
  std::vector<std::string> cases;
  // The enumerators keep the order of t.cases, and a keyword gets its underscore: "default"
  // becomes "default_".
  for (const CaseInfo& c : t.cases) cases.push_back(case_ident(c.name));
  o << wrapped("enum class " + t.name + " { ", cases, " };", "  ") << "\n";
}

void declare_variant(std::ostringstream& o, const TypeInfo& t) {
  o << "// " << (t.doc.empty() ? t.name + ": one of its cases, in wire order." : t.doc) << "\n";
  // Case structs live in a namespace of their own so that two enumerations can share a case name.
  // It takes the snake form because the alias below already uses the type's name.
  o << "namespace " << snake(t.name) << " {\n";
  std::vector<std::string> alternatives;
  for (const CaseInfo& c : t.cases) {
    // A case without fields becomes a struct with only the comparison, which comparing the variant
    // needs from each alternative.
    o << "struct " << upper_first(c.name) << " {\n";
    field_lines(o, c.fields, "  ");
    o << "  bool operator==(const " << upper_first(c.name) << "&) const = default;\n};\n";
    // Alternatives are added in case order, so the variant's index equals the case's position in
    // t.cases.
    alternatives.push_back(case_struct(t, c));
  }
  o << "}  // namespace " << snake(t.name) << "\n";
  o << wrapped("using " + t.name + " = std::variant<", alternatives, ">;", "    ") << "\n";
}

// An error is one flat class: a Kind, plus the fields of all cases merged. Only the fields of the
// current kind carry meaning; the others keep their defaults.
void declare_error(std::ostringstream& o, const TypeInfo& t) {
  o << "// " << (t.doc.empty() ? "A typed error, thrown by the calls that declare it." : t.doc) << "\n";
  o << "class " << t.name << " : public std::exception {\n public:\n";
  std::vector<std::string> kinds;
  for (const CaseInfo& c : t.cases) kinds.push_back(case_ident(c.name));
  o << wrapped("  enum class Kind { ", kinds, " };", "    ") << "\n\n";
  for (const CaseInfo& c : t.cases)
    o << "  static " << t.name << " " << lower_first(c.name) << "(" << factory_params(c) << ");\n";
  // The first case is the default kind, so an error needs at least one case. The factories depend
  // on this default construction: they create an error and then set its kind.
  o << "\n  Kind kind = Kind::" << case_ident(t.cases.front().name) << ";\n";
  for (const MergedField& m : merged(t)) {
    std::string cases;
    // The comment behind a field lists the cases that use it, as in "a, b: doc", since the class
    // itself does not show which fields belong together.
    for (const std::string& c : m.cases) cases += (cases.empty() ? "" : ", ") + c;
    o << "  " << m.field.host_type << " " << camel(m.field.name) << m.field.init << ";  // "
      << (m.field.doc.empty() ? cases : cases + ": " + m.field.doc) << "\n";
  }
  // what() is const yet fills what_, so that member is mutable. The comparison cannot be
  // defaulted: std::exception has no operator==, and the cached text is not part of the value.
  o << "\n  // The value itself: OstrelBinding." << t.name << ".<Case>(<field>: <value>, ...), texts quoted.\n"
    << "  std::string errorDescription() const;\n  const char* what() const noexcept override;\n"
    << "  // Over the case and that case's fields.\n  bool operator==(const " << t.name << "& other) const;\n\n"
    << " private:\n  mutable std::string what_;\n};\n";
}

// Field "source_len" of "editor::OffsetMap" gives "&editor::OffsetMap::sourceLen". camel must be
// applied here exactly as in field_lines, or the pointer names no member.
std::vector<std::string> member_pointers(const std::string& owner, const std::vector<FieldInfo>& fs) {
  std::vector<std::string> out;
  for (const FieldInfo& f : fs) out.push_back("&" + owner + "::" + camel(f.name));
  return out;
}

// abi::Members<...> as an item of a list indented by indent.
std::string members_list(const std::string& owner, const std::vector<FieldInfo>& fs, const std::string& indent) {
  // The indent is put in front only so that wrapped measures from the real column, then cut off
  // again because the outer list writes it. 13 is the length of "abi::Members<", which lines up
  // continued pointers under the first.
  return wrapped(indent + "abi::Members<", member_pointers(owner, fs), ">", indent + std::string(13, ' ')).substr(indent.size());
}

void wire_map(std::ostringstream& o, const Interface& iface, const TypeInfo& t) {
  // kind names the type in the interface list and host the value generated from it. Both are
  // relative, to be resolved from namespace ostrel::binding, where these specializations are
  // written.
  const std::string kind = "abi::" + iface.library + "::" + t.name;
  const std::string host = iface.library + "::" + t.name;
  const std::string head = "template <> struct Wire<" + kind + ">";
  switch (t.form) {
    case Form::Record: {
      // Only the declarations of read and write are written for a recursive record;
      // host_values_source does not produce their bodies.
      if (t.recursive()) {
        o << "// Read and written node by node in ostrel_" << iface.library
          << ".cpp, so that no depth exhausts the stack.\n"
          << head << " {\n  using type = " << host << ";\n  static type read(Reader& r);\n"
          << "  static void write(Writer& w, const type& root);\n};\n";
        return;
      }
      // The two types come first, then one pointer per field in declared order. The 20-space
      // indent equals the width of "    : abi::RecordOf<", so wrapped arguments line up.
      std::vector<std::string> args{kind, host};
      for (const std::string& m : member_pointers(host, t.fields)) args.push_back(m);
      o << wrapped(head + "\n    : abi::RecordOf<", args, "> {};", "                    ") << "\n";
      return;
    }
    case Form::Enum: {
      const std::string line = head + " : abi::EnumOf<" + kind + ", " + host + "> {};\n";
      // The length includes the final line break, so 112 here is the same limit of 111 visible
      // columns as in wrapped.
      o << (line.size() <= 112 ? line : head + "\n    : abi::EnumOf<" + kind + ", " + host + "> {};\n");
      return;
    }
    case Form::Variant: {
      const std::string indent(21, ' ');
      std::vector<std::string> args{kind, host};
      // One member list per case, in the order of the variant's alternatives. A case without
      // fields still gets an empty "abi::Members<>", which keeps the positions matched.
      for (const CaseInfo& c : t.cases)
        args.push_back(members_list(iface.library + "::" + case_struct(t, c), c.fields, indent));
      o << wrapped(head + "\n    : abi::VariantOf<", args, "> {};", indent) << "\n";
      return;
    }
    case Form::Error: {
      const std::string indent(20, ' ');
      // The pointer to kind comes before the case lists. These lists all point into the one error
      // class, so a field shared by two cases appears in both.
      std::vector<std::string> args{kind, host, "&" + host + "::kind"};
      for (const CaseInfo& c : t.cases) args.push_back(members_list(host, c.fields, indent));
      o << wrapped(head + "\n    : abi::TaggedOf<", args, "> {};", indent) << "\n";
      return;
    }
  }
}

void hash_line(std::ostringstream& o, const Interface& iface, const std::string& host, const std::string& kind) {
  o << "OSTREL_BINDING_WIRE_HASH(" << iface.library << ", " << host << ", " << kind << ")\n";
}

// Types are matched by name alone, and without a required library nothing is foreign.
bool foreign(const Interface* required, const TypeInfo& t) {
  if (required == nullptr) return false;
  for (const TypeInfo& r : required->types)
    if (r.name == t.name) return true;
  return false;
}

// The library's own types, each after those it holds, the errors last.
std::vector<TypeInfo> in_order(const Interface& iface, const Interface* required) {
  std::vector<TypeInfo> out;
  for (const TypeInfo& t : iface.types)
    if (!foreign(required, t)) out.push_back(t);
  // Nothing is sorted here: iface.types must already list a type after those it holds, and the
  // stable partition keeps that order within both groups. [A, ErrorB, C] becomes [A, C, ErrorB].
  std::stable_partition(out.begin(), out.end(), [](const TypeInfo& t) { return t.form != Form::Error; });
  return out;
}

}  // namespace

std::string host_values_header(const Interface& iface, const Interface* required) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h, which is the place to change them: the host's\n"
    << "// values of the " << iface.library << " library's records, enumerations and typed errors, each with its\n"
    << "// wire map and hash. Texts are UTF-8; every other meaning is the interface list's.\n"
    << "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n#include <exception>\n#include <functional>\n"
    << "#include <optional>\n#include <string>\n#include <variant>\n#include <vector>\n\n"
    << "#include \"OstrelBinding/wire.h\"\n";
  if (required != nullptr) o << "#include \"OstrelBinding/ostrel_" << required->library << "_values.h\"\n";
  o << "#include \"" << lib << "_abi.h\"\n\nnamespace ostrel::binding::" << iface.library << " {\n";
  bool used = false;
  // This loop reads iface.types directly because in_order drops the foreign types it looks for.
  // The heading is written once, before the first of them.
  for (const TypeInfo& t : iface.types)
    if (foreign(required, t)) {
      o << (used ? "" : "\n// The " + required->library + " library's values, crossing here as they are.\n")
        << "using " << required->library << "::" << t.name << ";\n";
      used = true;
    }
  for (const TypeInfo& t : in_order(iface, required)) {
    o << "\n";
    switch (t.form) {
      case Form::Record: declare_record(o, t); break;
      case Form::Enum: declare_enum(o, t); break;
      case Form::Variant: declare_variant(o, t); break;
      case Form::Error: declare_error(o, t); break;
    }
  }
  o << "\n}  // namespace ostrel::binding::" << iface.library << "\n\nnamespace ostrel::binding {\n\n";
  // The wire maps follow after the library's namespace is closed, because a specialization must
  // stand in a namespace that encloses its template, and they take pointers to members of the
  // types completed above.
  for (const TypeInfo& t : in_order(iface, required)) wire_map(o, iface, t);
  o << "\n}  // namespace ostrel::binding\n\n";
  for (const TypeInfo& t : in_order(iface, required)) {
    if (t.form == Form::Enum) continue;  // std::hash has enums
    // std::hash of a std::variant works once each alternative has a hash, so the lines go to the
    // case structs and not to the alias.
    if (t.form == Form::Variant)
      for (const CaseInfo& c : t.cases) hash_line(o, iface, case_struct(t, c), t.name);
    else
      hash_line(o, iface, t.name, t.name);
  }
  return o.str();
}

namespace {

// Gives the expression that turns a field into text inside errorDescription. Searching for "int"
// covers names such as int32_t and uint64_t in one test; a type that matches neither test stops
// the generator.
std::string described(const FieldInfo& f) {
  if (f.host_type == "std::string") return "binding::quoted(" + camel(f.name) + ")";  // not std::quoted
  if (f.host_type.find("int") != std::string::npos) return "std::to_string(" + camel(f.name) + ")";
  std::cerr << "abi_gen: no description of a field of type " << f.host_type << "\n";
  std::exit(1);
}

void define_error(std::ostringstream& o, const TypeInfo& t) {
  const std::string& n = t.name;
  for (const CaseInfo& c : t.cases) {
    o << "\n" << n << " " << n << "::" << lower_first(c.name) << "(" << factory_params(c) << ") {\n  " << n
      << " e;\n  e.kind = Kind::" << case_ident(c.name) << ";\n";
    // A field without an initializer is moved from its parameter; one with an initializer is
    // assigned plainly.
    for (const FieldInfo& f : c.fields)
      o << "  e." << camel(f.name) << " = " << (f.init.empty() ? "std::move(" + camel(f.name) + ")" : camel(f.name))
        << ";\n";
    o << "  return e;\n}\n";
  }
  o << "\nstd::string " << n << "::errorDescription() const {\n  switch (kind) {\n";
  for (const CaseInfo& c : t.cases) {
    // The string literal is left open here. The first field's piece continues it with "(", and a
    // case without fields closes it after the loop.
    o << "    case Kind::" << case_ident(c.name) << ":\n      return \"OstrelBinding." << n << "." << c.name;
    std::size_t line = 26 + n.size() + c.name.size();
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      // Each piece ends inside an expression, so the pieces join with " + ". Fields path (text)
      // and code (integer) of case notFound in FooError give
      // "OstrelBinding.FooError.notFound(path: " + binding::quoted(path) + ", code: " +
      // std::to_string(code) + ")".
      const std::string piece = (i ? "\", " : "(") + camel(c.fields[i].name) + ": \" + " + described(c.fields[i]);
      if (i > 0 && line + piece.size() + 10 > 111) {
        o << " +\n             ";
        // A continued line starts under the literal: six spaces of indent plus the seven
        // characters of "return ".
        line = 13;
      } else if (i > 0) {
        o << " + ";
      }
      o << piece;
      line += piece.size() + 3;
    }
    o << (c.fields.empty() ? "\";\n" : " + \")\";\n");
  }
  // The return after the switch is reached only when kind holds a value outside the listed cases.
  o << "  }\n  return {};\n}\n\nconst char* " << n << "::what() const noexcept { return describedOnce(*this, what_); }\n";
  o << "\nbool " << n << "::operator==(const " << n << "& other) const {\n  if (kind != other.kind) return false;\n"
    << "  switch (kind) {\n";
  for (const CaseInfo& c : t.cases) {
    o << "    case Kind::" << case_ident(c.name) << ": return ";
    // Equal kinds are already established, so a case without fields has nothing left to compare.
    // Fields of other cases are ignored even if they differ.
    if (c.fields.empty()) o << "true";
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      o << (i ? " && " : "") << camel(c.fields[i].name) << " == other." << camel(c.fields[i].name);
    o << ";\n";
  }
  o << "  }\n  return true;\n}\n";
}

void define_recursive(std::ostringstream& o, const TypeInfo& t) {
  const std::string& n = t.name;
  std::string params;
  std::string inits;
  for (const FieldInfo& f : t.fields) {
    // No defaults are repeated here: C++ allows a default argument to be given only once, and the
    // header has it. In "text(std::move(text))" the outer name is the member and the inner one the
    // parameter.
    params += (params.empty() ? "" : ", ") + f.host_type + " " + camel(f.name);
    inits += (inits.empty() ? "" : ", ") + camel(f.name) + "(std::move(" + camel(f.name) + "))";
  }
  o << "\n" << n << "::" << n << "(" << params << ")\n    : " << inits << " {}\n";
  o << "\n// The nested nodes move to one list first, so that no node is torn down with its children inside.\n"
    << n << "::~" << n << "() {\n  std::vector<" << n << "> pending;\n";
  // A holds_self field must be a range of this same type, because the loop binds each element as a
  // reference to it.
  for (const FieldInfo& f : t.fields)
    if (f.holds_self) o << "  for (" << n << "& child : " << camel(f.name) << ") pending.push_back(std::move(child));\n";
  // The node is moved out before pop_back destroys its slot, and because the pushes that follow
  // may reallocate pending. For A holding B holding C, pending is [B], then [C], then empty; each
  // node is destroyed without children, so the call depth stays constant.
  o << "  while (!pending.empty()) {\n    " << n << " last = std::move(pending.back());\n    pending.pop_back();\n";
  for (const FieldInfo& f : t.fields)
    if (f.holds_self)
      o << "    for (" << n << "& child : last." << camel(f.name) << ") pending.push_back(std::move(child));\n"
        << "    last." << camel(f.name) << ".clear();\n";
  o << "  }\n}\n";
}

}  // namespace

std::string host_values_source(const Interface& iface, const Interface* required) {
  const std::string lib = "ostrel_" + iface.library;
  std::ostringstream o;
  o << "// Written by abi_gen from abi/" << lib << "_abi.h: what " << lib << "_values.h declares.\n"
    << "#include \"OstrelBinding/" << lib << "_values.h\"\n\n#include <utility>\n\nnamespace ostrel::binding::"
    << iface.library << " {\n";
  // The order of definitions is free because the header has declared everything. Only errors and
  // recursive records need bodies; a library with neither still gets a valid source file with an
  // empty namespace.
  for (const TypeInfo& t : iface.types) {
    if (foreign(required, t)) continue;
    if (t.form == Form::Error) define_error(o, t);
    if (t.form == Form::Record && t.recursive()) define_recursive(o, t);
  }
  o << "\n}  // namespace ostrel::binding::" << iface.library << "\n";
  return o.str();
}

}  // namespace ostrel::abi::gen

// Front-matter reader on arbitrary bytes: it must neither crash nor hang, and the
// optional form must agree with the plain one.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markdown/yaml.h"

using namespace ostrel::markdown;

namespace {

void visit(const YamlValue& v) {
  (void)stringify_scalar(v);
  for (const YamlValue& item : v.sequence) visit(item);
  for (const auto& [key, value] : v.mapping.entries) visit(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const YamlMapping m = parse_block_mapping(text);
  for (const auto& [key, value] : m.entries) visit(value);
  const auto opt = parse_block_mapping_opt(text);
  if (opt && !opt->empty() && !(*opt == m)) std::abort();
  if (!opt && !m.empty()) std::abort();
  return 0;
}

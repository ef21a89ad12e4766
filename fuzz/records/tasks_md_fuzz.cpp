// Any text reads; what the writer writes reads back as the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/tasks_md.h"

using namespace ostrel::records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TasksMdDoc doc = read_tasks_md(text);
  const auto written = write_tasks_md(doc);
  if (!written.ok() || read_tasks_md(*written) != doc) std::abort();
  (void)serialize_tasks_md(text);
  return 0;
}

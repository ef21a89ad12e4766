// The reference the editor benchmarks time against: md4c parsing the same
// bytes with the GitHub dialect, its events counted.
#pragma once

#include <md4c.h>

#include <chrono>
#include <string>

namespace bench_md4c {

inline int count_block(MD_BLOCKTYPE, void*, void* user) { return ++*static_cast<long*>(user), 0; }
inline int count_span(MD_SPANTYPE, void*, void* user) { return ++*static_cast<long*>(user), 0; }
inline int count_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void* user) { return ++*static_cast<long*>(user), 0; }

inline long md4c_events(const std::string& doc) {
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_GITHUB;
  parser.enter_block = parser.leave_block = count_block;
  parser.enter_span = parser.leave_span = count_span;
  parser.text = count_text;
  long events = 0;
  md_parse(doc.data(), static_cast<MD_SIZE>(doc.size()), &parser, &events);
  return events;
}

inline double seconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace bench_md4c

// The reference the editor benchmarks time against: md4c parsing the same
// bytes with the GitHub dialect, its events counted.
#pragma once

#include <md4c.h>

#include <string>

#include <time.h>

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

// The thread's CPU time, not the wall clock: the figures hold on a loaded machine.
inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double seconds_since(double from) { return cpu_seconds() - from; }

}  // namespace bench_md4c

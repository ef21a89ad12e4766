// The symbols a shared object exports, for the tests that pin each library's entry points.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

// The defined dynamic symbols of a shared object, as nm lists them.
inline std::set<std::string> exportedSymbols(const std::string& path) {
  std::set<std::string> names;
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only '" + path + "'").c_str(), "r"), pclose);
  if (!nm) return names;
  char line[512];
  while (std::fgets(line, sizeof line, nm.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  return names;
}

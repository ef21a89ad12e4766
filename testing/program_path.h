// Paths the build passes to a test relative to the test program's own folder: an absolute path
// would differ between checkouts and so miss the compiler cache.
#pragma once

#include <filesystem>
#include <string>

inline std::string besideProgram(const char* relative) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / relative).lexically_normal().string();
}

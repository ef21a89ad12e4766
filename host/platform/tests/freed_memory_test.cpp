#include "platform/freed_memory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <thread>
#include <vector>

namespace ostrel::platform {
namespace {

// The process's resident anonymous memory, in kB.
long residentAnonymousKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toLong();
  }
  return 0;
}

// What a thread that ended freed, in small blocks under one it kept, stays with the process until
// it is given back.
TEST(FreedMemory, WhatAnEndedThreadFreedGoesBackToTheSystem) {
#ifdef NUVRA_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#endif
  constexpr size_t kBlocks = 4096, kBlockBytes = 8 * 1024;  // 32 MB in all
  std::unique_ptr<char[]> kept;
  std::thread([&] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
      blocks.push_back(std::make_unique<char[]>(kBlockBytes));
      blocks.back()[0] = 1;
      for (size_t at = 0; at < kBlockBytes; at += 4096) blocks.back()[at] = 1;
    }
    kept = std::make_unique<char[]>(kBlockBytes);  // above the rest: the arena cannot shrink by itself
    kept[0] = 1;
  }).join();
  const long before = residentAnonymousKb();
  // The blocks went when the thread's vector did; they are freed, not given back.
  releaseFreedMemory();
  const long after = residentAnonymousKb();
  EXPECT_LT(after, before - 16 * 1024) << before << " kB before, " << after << " kB after";
}

}  // namespace
}  // namespace ostrel::platform

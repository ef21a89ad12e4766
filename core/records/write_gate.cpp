/*
 * Hands out numbered turns per file: a registry maps each file key to one live gate, and a Turn
 * draws a ticket, sleeps until it is served and advances the count when destroyed.
 */
#include "records/write_gate.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace ostrel::records {
namespace {

// One name per file: the canonical path where there is one, the text itself otherwise
// (URIs, in-memory names).
std::string file_key(const std::string& path) {
  if (path.rfind("file:", 0) == 0 || path.rfind(":memory:", 0) == 0) return path;
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

std::shared_ptr<WriteGate> WriteGate::for_file(const std::string& path) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<WriteGate>> registry;
  const std::string key = file_key(path);
  std::lock_guard<std::mutex> lock(registry_mutex);
  // Entries are weak, so expired gates are swept here to keep the registry from growing.
  for (auto it = registry.begin(); it != registry.end();) it = it->second.expired() ? registry.erase(it) : ++it;
  std::shared_ptr<WriteGate> gate = registry[key].lock();
  if (!gate) {
    gate = std::make_shared<WriteGate>();
    registry[key] = gate;
  }
  return gate;
}

WriteGate::Turn::Turn(WriteGate& gate) : gate_(gate) {
  std::unique_lock<std::mutex> lock(gate_.mutex_);
  const uint64_t ticket = gate_.next_ticket_++;
  gate_.turn_changed_.wait(lock, [&] { return gate_.serving_ == ticket; });
}

bool WriteGate::waited_on() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The holder's own ticket equals serving_: holding 3, a next_ticket_ of 4 means nobody queues, 5
  // means one waits.
  return next_ticket_ > serving_ + 1;
}

WriteGate::Turn::~Turn() {
  {
    std::lock_guard<std::mutex> lock(gate_.mutex_);
    ++gate_.serving_;
  }
  // notify_one could wake a waiter whose ticket is not next, leaving the turn unclaimed.
  gate_.turn_changed_.notify_all();
}

}  // namespace ostrel::records

// WriteGate: the turn-taking of this process's connections that write one database file.
// SQLite lets a writer that finds the file locked poll for it until the busy timeout, and
// a connection that writes back to back can take the lock again before a polling one looks,
// over and over until that one gives up with "database is locked". Writers of one process
// therefore queue here, first come first served, for every write, the opening of a connection
// (its pragmas write) included, and meet at SQLite's lock only the writers of other processes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ostrel::records {

class WriteGate {
 public:
  // The gate of the file at `path`, shared by every facade of this process open on it.
  static std::shared_ptr<WriteGate> for_file(const std::string& path);

  // Holds the turn until destroyed.
  class Turn {
   public:
    explicit Turn(WriteGate& gate);
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();

   private:
    WriteGate& gate_;
  };

  // Whether a writer queues behind the turn being served: asked by the one holding it.
  bool waited_on();

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

// Runs work() in this process's turn at the gate's file.
template <class Work>
decltype(auto) in_turn(WriteGate& gate, Work&& work) {
  const WriteGate::Turn turn(gate);
  return work();
}

}  // namespace ostrel::records

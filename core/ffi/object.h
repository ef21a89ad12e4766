// Core objects that cross the interface as u64 handles. A class derives from Shared, which
// keeps the reference count inside the object; the handle is the object's address.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace ostrel::ffi {

class Shared {
 public:
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  uint64_t reference_count() const { return refs_.load(std::memory_order_acquire); }

 protected:
  Shared() = default;
  ~Shared() = default;

 private:
  template <class T>
  friend class Ref;
  mutable std::atomic<uint64_t> refs_{1};
};

// One reference to a core object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      drop();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { drop(); }

  // Takes over the reference that comes with a handle; 0 gives an empty Ref.
  static Ref adopt(uint64_t handle) {
    Ref r;
    r.p_ = reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
    return r;
  }

  // A further reference to the same object.
  Ref clone() const {
    if (p_ == nullptr) return Ref();
    // Past this count a further clone could overflow; nothing sound is left to do.
    if (p_->refs_.fetch_add(1, std::memory_order_relaxed) >
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      std::fputs("Fatal error: object reference count overflow\n", stderr);
      std::abort();
    }
    Ref r;
    r.p_ = p_;
    return r;
  }

  // Hands the reference over as a handle.
  uint64_t release() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(std::exchange(p_, nullptr))); }

  uint64_t handle() const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p_)); }
  explicit operator bool() const { return p_ != nullptr; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }

 private:
  void drop() {
    if (p_ != nullptr && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
    p_ = nullptr;
  }

  T* p_ = nullptr;
};

template <class T, class... A>
Ref<T> make_object(A&&... args) {
  return Ref<T>::adopt(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(new T(std::forward<A>(args)...))));
}

}  // namespace ostrel::ffi

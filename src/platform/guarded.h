#pragma once
// A value behind its own mutex. When an exception unwinds while the value is held, the value
// is marked poisoned for good: later holders see the mark and decide what a damaged value
// means for them (most answer a fixed failure text). Nothing here repairs it.
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace qn {

template <class T>
class Guarded {
 public:
  class Access {
   public:
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    [[nodiscard]] bool poisoned() const { return owner_->poisoned_; }
    Access(Access&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

   private:
    friend class Guarded;
    Access(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  template <class... Args>
  explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}

  // Waits for the value.
  [[nodiscard]] Access lock() { return Access(this, std::unique_lock<std::mutex>(mutex_)); }

  // One attempt without waiting; nothing when another holder has it.
  [[nodiscard]] std::optional<Access> try_lock() {
    std::unique_lock<std::mutex> l(mutex_, std::try_to_lock);
    if (!l.owns_lock()) return std::nullopt;
    return Access(this, std::move(l));
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace qn

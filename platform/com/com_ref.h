// ComRef: one owned reference on a COM interface, released when the holder goes.
#pragma once

#include <utility>

namespace qv {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns; with `addRef`, takes one of its own.
  explicit ComRef(T* pointer, bool addRef = false) : p_(pointer) {
    if (p_ && addRef) p_->AddRef();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // For out parameters: releases what is held first.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

}  // namespace qv

#pragma once
// Weak references to scene objects that may be destroyed while someone holds them (a pressed
// button, a focused text field, a toggle's group).
#include <memory>

namespace platform {

class Trackable {
 public:
  std::weak_ptr<const void> lifeToken() const { return token_; }

 protected:
  Trackable() = default;
  ~Trackable() = default;
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;

 private:
  std::shared_ptr<const void> token_ = std::make_shared<const char>(0);
};

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* object) : ptr_(object) {  // NOLINT: implicit on purpose, like a raw pointer
    if (object) token_ = object->lifeToken();
  }
  // nullptr once the object is gone.
  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  void reset() { *this = WeakRef(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace platform

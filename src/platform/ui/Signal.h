#pragma once
// A list of callbacks raised together (onClick, onFinished, ...). Handlers may add or remove
// handlers, themselves included, while the signal is being raised.
#include <functional>
#include <memory>
#include <vector>

namespace platform {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  // An id for Remove; 0 for an empty handler, which is not added.
  int Add(Handler handler) {
    if (!handler) return 0;
    handlers_.push_back(std::make_shared<Entry>(Entry{++nextId_, std::move(handler), false}));
    return nextId_;
  }
  void Remove(int id) {
    std::erase_if(handlers_, [id](const std::shared_ptr<Entry>& e) {
      if (e->id != id) return false;
      e->removed = true;
      return true;
    });
  }
  void Clear() {
    for (auto& e : handlers_) e->removed = true;
    handlers_.clear();
  }
  bool empty() const { return handlers_.empty(); }
  size_t size() const { return handlers_.size(); }

  // Calls the handlers present when raised, in the order added, skipping any removed meanwhile.
  void Invoke(Args... args) const {
    auto snapshot = handlers_;
    for (auto& e : snapshot)
      if (!e->removed) e->fn(args...);
  }

 private:
  struct Entry {
    int id;
    Handler fn;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> handlers_;
  int nextId_ = 0;
};

}  // namespace platform

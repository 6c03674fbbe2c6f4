#pragma once
// Deferred publish/subscribe for change notices (diamonds, lives, records, language, login).
// Announced messages wait in a queue and are delivered in later frames, oldest first, within a
// per-frame real-time budget. Everything runs on the game thread.
//
//   bus.Subscribe(MessageBusType::DiamondChanged, this, &MainMenu::OnDiamondChanged);
//   ...
//   bus.Unsubscribe(MessageBusType::DiamondChanged, this, &MainMenu::OnDiamondChanged);
//   MessageBus::Annouce(msgDiamondChanged);
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "app/bus/Message.h"
#include "app/bus/MessageBusType.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SingletonMono.h"

namespace Vellora::Utils {

using MessageHandler = std::function<void(const MessagePtr&)>;

// Who a subscription belongs to, so the same handler can be taken off again: the target object and,
// for a member function or a free function, the function itself.
class HandlerId {
 public:
  HandlerId() = default;
  explicit HandlerId(const void* target) : target_(target) {}
  template <class Fn>
  HandlerId(const void* target, Fn fn) : target_(target), fnType_(&typeid(Fn)) {
    static_assert(std::is_trivially_copyable_v<Fn> && sizeof(Fn) <= kFnBytes);
    std::memcpy(fn_.data(), &fn, sizeof(Fn));
  }

  bool operator==(const HandlerId& other) const {
    if (target_ != other.target_) return false;
    if (!fnType_ || !other.fnType_) return fnType_ == other.fnType_;
    return *fnType_ == *other.fnType_ && fn_ == other.fn_;
  }

 private:
  static constexpr std::size_t kFnBytes = 32;
  const void* target_ = nullptr;
  const std::type_info* fnType_ = nullptr;
  std::array<unsigned char, kFnBytes> fn_{};
};

class MessageBus : public platform::SingletonMono<MessageBus> {
 public:
  static constexpr const char* kTypeName = "MessageBus";
  // Delivery budget per frame, in seconds of real time.
  static constexpr float MAX_FRAME_TIME = 0.016666668f;
  // Seconds of real time; only differences are used.
  using RealtimeClock = std::function<double()>;

  MessageBus();
  ~MessageBus() override;

  // Creates the queue and starts delivery. Called once at start-up; later calls do nothing.
  void Initialize();
  bool IsInitialized() const { return timer != nullptr; }

  // The same handler may be added twice and is then called twice.
  void Subscribe(MessageBusType type, const void* target, MessageHandler handler);
  template <class T, class Method>
    requires std::is_member_function_pointer_v<Method>
  void Subscribe(MessageBusType type, T* target, Method method) {
    AddHandler(type, HandlerId(target, method),
               [target, method](const MessagePtr& message) { (target->*method)(message); });
  }
  void Subscribe(MessageBusType type, void (*handler)(const MessagePtr&));

  // Removes the first subscription with the same identity; does nothing when there is none.
  void Unsubscribe(MessageBusType type, const void* target);
  template <class T, class Method>
    requires std::is_member_function_pointer_v<Method>
  void Unsubscribe(MessageBusType type, T* target, Method method) {
    RemoveHandler(type, HandlerId(target, method));
  }
  void Unsubscribe(MessageBusType type, void (*handler)(const MessagePtr&));

  // The way the game publishes: queues the message on the scene's bus for a later frame.
  static void Annouce(MessagePtr message);
  // immediate: dispatch now on the caller's stack; otherwise queue it.
  void SendMessage(MessagePtr message, bool immediate);
  // Delivers one message now to every handler of its type, in subscription order.
  void DispatchMessage(const MessagePtr& message);
  // The delivery routine, resumed once per frame on the bus's own scheduler.
  platform::Routine ProcessMessage();

  std::size_t PendingCount() const { return normalMSGs.size() - queueHead_; }
  std::size_t SubscriberCount(MessageBusType type) const;

  // Tests drive the budget with a clock of their own; an empty clock restores the steady clock.
  void SetRealtimeClock(RealtimeClock clock);

  void Update() override;

 private:
  struct Entry {
    HandlerId id;
    MessageHandler handler;
    bool active = true;
  };
  struct HandlerList {
    std::vector<std::unique_ptr<Entry>> entries;
    bool hasHoles = false;
  };

  void AddHandler(MessageBusType type, HandlerId id, MessageHandler handler);
  void RemoveHandler(MessageBusType type, const HandlerId& id);
  void CompactLists();
  MessagePtr PopOldest();

  std::unordered_map<MessageBusType, HandlerList> listeners;
  std::unique_ptr<platform::RoutineScheduler> timer;
  // First in, first out: a vector read from queueHead_, trimmed as it drains.
  std::vector<MessagePtr> normalMSGs;
  std::size_t queueHead_ = 0;
  double lastBreakTime = 0;
  RealtimeClock clock_;
  int dispatchDepth_ = 0;  // > 0 while handlers run; removals then leave holes
  bool anyHoles_ = false;
};

}  // namespace Vellora::Utils

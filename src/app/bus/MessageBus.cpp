/*
 * Queues change notices and delivers them to handlers listed per message type. Initialize starts a
 * delivery routine on the bus's own scheduler, and Update resumes it, draining the queue oldest
 * first until the frame's time budget is spent. Immediate messages skip the queue and go straight
 * to DispatchMessage. Handlers may subscribe, unsubscribe or dispatch again while a walk is under
 * way, so removals made then only mark entries, and the lists are compacted once the outermost
 * walk ends.
 */
#include "app/bus/MessageBus.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Vellora::Utils {
namespace {

constexpr std::size_t kListenerTypes = 50;
constexpr std::size_t kHandlersPerType = 20;
constexpr std::size_t kQueueRoom = 25;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string TypeText(MessageBusType type) { return std::to_string(static_cast<int32_t>(type)); }

}  // namespace

MessageBus::MessageBus() : clock_(SteadySeconds) { listeners.reserve(kListenerTypes); }

MessageBus::~MessageBus() {
  // The delivery routine refers to this bus: end it first.
  timer.reset();
}

void MessageBus::Initialize() {
  // A second scheduler would replace the running one and its delivery routine, so repeat calls
  // stop here.
  if (timer) return;
  timer = std::make_unique<platform::RoutineScheduler>(platform::Engine::Current().time());
  normalMSGs.reserve(kQueueRoom);
  timer->Start(this, ProcessMessage());
}

void MessageBus::Update() {
  if (timer) timer->RunFramePhase();
}

void MessageBus::SetRealtimeClock(RealtimeClock clock) { clock_ = clock ? std::move(clock) : RealtimeClock(SteadySeconds); }

void MessageBus::Subscribe(MessageBusType type, const void* target, MessageHandler handler) {
  AddHandler(type, HandlerId(target), std::move(handler));
}

void MessageBus::Subscribe(MessageBusType type, void (*handler)(const MessagePtr&)) {
  AddHandler(type, HandlerId(nullptr, handler), handler);
}

// Matches only subscriptions made with a bare target. One that also carries a function has a
// different identity and stays, even for the same object.
void MessageBus::Unsubscribe(MessageBusType type, const void* target) { RemoveHandler(type, HandlerId(target)); }

void MessageBus::Unsubscribe(MessageBusType type, void (*handler)(const MessagePtr&)) {
  RemoveHandler(type, HandlerId(nullptr, handler));
}

void MessageBus::AddHandler(MessageBusType type, HandlerId id, MessageHandler handler) {
  // A handler may add a new type during a walk: unordered_map keeps references to its elements
  // valid through a rehash, so the list being walked is not moved.
  auto [it, created] = listeners.try_emplace(type);
  if (created) it->second.entries.reserve(kHandlersPerType);
  it->second.entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), true}));
}

void MessageBus::RemoveHandler(MessageBusType type, const HandlerId& id) {
  auto it = listeners.find(type);
  if (it == listeners.end()) return;
  HandlerList& list = it->second;
  for (auto e = list.entries.begin(); e != list.entries.end(); ++e) {
    // Entries already marked are passed over, so a handler added twice can be removed twice within
    // one walk.
    if (!(*e)->active || !((*e)->id == id)) continue;
    // The depth covers walks on any list, so a removal from a different type's list is also just
    // marked.
    if (dispatchDepth_ > 0) {
      // A walk may be on this list: leave an empty entry so positions stay put; compact afterwards.
      (*e)->active = false;
      list.hasHoles = anyHoles_ = true;
    } else {
      list.entries.erase(e);
    }
    return;
  }
}

void MessageBus::CompactLists() {
  if (!anyHoles_) return;
  for (auto& [type, list] : listeners) {
    if (!list.hasHoles) continue;
    std::erase_if(list.entries, [](const std::unique_ptr<Entry>& e) { return !e->active; });
    list.hasHoles = false;
  }
  anyHoles_ = false;
}

std::size_t MessageBus::SubscriberCount(MessageBusType type) const {
  auto it = listeners.find(type);
  if (it == listeners.end()) return 0;
  // Marked entries can still be in the list while handlers run, so they are left out of the count.
  return static_cast<std::size_t>(std::count_if(it->second.entries.begin(), it->second.entries.end(),
                                                [](const std::unique_ptr<Entry>& e) { return e->active; }));
}

void MessageBus::Annouce(MessagePtr message) {
  if (!platform::Engine::HasCurrent()) {
    platform::Log::Warning("MessageBus: no engine running, message dropped");
    return;
  }
  Instance().SendMessage(std::move(message), false);
}

void MessageBus::SendMessage(MessagePtr message, bool immediate) {
  if (!message) {
    platform::Log::Warning("MessageBus: null message ignored");
    return;
  }
  // Immediate delivery needs no scheduler, so it works before Initialize as well.
  if (immediate) {
    DispatchMessage(message);
    return;
  }
  if (!timer) {
    platform::Log::Warning("MessageBus: message announced before Initialize was dropped: " + TypeText(message->messageType));
    return;
  }
  normalMSGs.push_back(std::move(message));
}

void MessageBus::DispatchMessage(const MessagePtr& message) {
  if (!message) return;
  auto it = listeners.find(message->messageType);
  if (it == listeners.end()) return;
  // Entries are heap cells that stay put while the list grows, and removals during the walk only
  // mark them, so walking by position is safe; the length is re-read so late subscribers are reached.
  std::vector<std::unique_ptr<Entry>>& entries = it->second.entries;
  ++dispatchDepth_;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = *entries[i];
    // Skips handlers removed earlier in this walk, and empty functions, which would throw when
    // called.
    if (!entry.active || !entry.handler) continue;
    try {
      entry.handler(message);
    } catch (const std::exception& e) {
      // One faulty screen must not end delivery for everyone else.
      platform::Log::Exception("MessageBus: handler for " + TypeText(message->messageType) + " threw: " + e.what());
    } catch (...) {
      platform::Log::Exception("MessageBus: handler for " + TypeText(message->messageType) + " threw");
    }
  }
  // A handler may dispatch another message, so compaction waits for the outermost walk; erasing
  // earlier would shift positions an outer loop still uses.
  if (--dispatchDepth_ == 0) CompactLists();
}

// Needs a non-empty queue; ProcessMessage checks PendingCount first. Taken slots stay as null
// pointers ahead of queueHead_ until trimmed.
MessagePtr MessageBus::PopOldest() {
  MessagePtr message = std::move(normalMSGs[queueHead_++]);
  if (queueHead_ == normalMSGs.size()) {
    normalMSGs.clear();
    queueHead_ = 0;
  } else if (queueHead_ >= 64 && queueHead_ * 2 >= normalMSGs.size()) {
    normalMSGs.erase(normalMSGs.begin(), normalMSGs.begin() + static_cast<std::ptrdiff_t>(queueHead_));
    queueHead_ = 0;
  }
  return message;
}

platform::Routine MessageBus::ProcessMessage() {
  co_await platform::NextFrame{};
  while (true) {
    lastBreakTime = clock_();
    // The budget is tested before each message, so at least one goes out per frame.
    while (PendingCount() > 0) {
      if (clock_() - lastBreakTime >= MAX_FRAME_TIME) break;
      // Held in a local because handlers may queue more messages and make the vector reallocate.
      MessagePtr message = PopOldest();
      DispatchMessage(message);
    }
    co_await platform::NextFrame{};
  }
}

}  // namespace Vellora::Utils

#pragma once
// A change notice. Publishers may keep one and announce it again and again, so it is shared:
// handlers see its state at delivery, not at announcement.
#include <any>
#include <memory>
#include <utility>

#include "app/bus/MessageBusType.h"

namespace Vellora::Utils {

class Message {
 public:
  Message() = default;
  explicit Message(MessageBusType type) : messageType(type) {}
  Message(MessageBusType type, std::any payload) : messageType(type), data(std::move(payload)) {}

  MessageBusType messageType = MessageBusType::NONE;
  std::any data;  // empty when the type carries nothing
};

using MessagePtr = std::shared_ptr<Message>;

}  // namespace Vellora::Utils

#include "shared/shared_values.h"

#include <map>
#include <variant>

#include "shared/leading_integer.h"

namespace quillon {

struct SharedValue::Slot {
  std::variant<int32_t, std::string> value = int32_t(0);
};

namespace {

std::map<std::string, std::shared_ptr<SharedValue::Slot>>& Table() {
  static std::map<std::string, std::shared_ptr<SharedValue::Slot>> table;
  return table;
}

std::shared_ptr<SharedValue::Slot> SlotFor(const std::string& name) {
  auto& slot = Table()[name];
  if (!slot) slot = std::make_shared<SharedValue::Slot>();
  return slot;
}

}  // namespace

SharedValue::SharedValue(const std::string& name) : name_(name), slot_(SlotFor(name)) {}

SharedValue::SharedValue(const std::string& name, int32_t defaultValue) : SharedValue(name) {
  slot_->value = defaultValue;
}

SharedValue::SharedValue(const std::string& name, const std::string& defaultValue)
    : SharedValue(name) {
  slot_->value = defaultValue;
}

int32_t SharedValue::AsInt() const {
  if (const auto* number = std::get_if<int32_t>(&slot_->value)) return *number;
  return LeadingInteger(std::get<std::string>(slot_->value));
}

std::string SharedValue::AsText() const {
  if (const auto* text = std::get_if<std::string>(&slot_->value)) return *text;
  return std::to_string(std::get<int32_t>(slot_->value));
}

void SharedValue::Set(int32_t value) {
  slot_->value = value;
  Announce();
}

void SharedValue::Set(const std::string& value) {
  slot_->value = value;
  Announce();
}

void SharedValue::Announce() const {
  if (listener_) listener_();
}

void SharedValue::ResetAllForTests() {
  for (auto& [name, slot] : Table()) slot->value = int32_t(0);
}

}  // namespace quillon

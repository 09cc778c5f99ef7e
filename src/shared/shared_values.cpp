/*
 * Backs every SharedValue holder with a Slot kept by name in a process-wide map, so all holders of
 * one name share a single variant. Slots are created on first use and never removed.
 */
#include "shared/shared_values.h"

#include <map>
#include <variant>

#include "shared/leading_integer.h"

namespace quillon {

struct SharedValue::Slot {
  std::variant<int32_t, std::string> Value = int32_t(0);
};

namespace {

std::map<std::string, std::shared_ptr<SharedValue::Slot>>& Table() {
  static std::map<std::string, std::shared_ptr<SharedValue::Slot>> table;
  return table;
}

std::shared_ptr<SharedValue::Slot> SlotFor(const std::string& name) {
  // operator[] inserts an empty pointer for a new name, which is then filled; later lookups of
  // that name return the same Slot.
  auto& slot = Table()[name];
  if (!slot) slot = std::make_shared<SharedValue::Slot>();
  return slot;
}

}  // namespace

SharedValue::SharedValue(const std::string& name) : name_(name), slot_(SlotFor(name)) {}

SharedValue::SharedValue(const std::string& name, int32_t defaultValue) : SharedValue(name) {
  slot_->Value = defaultValue;
}

SharedValue::SharedValue(const std::string& name, const std::string& defaultValue)
    : SharedValue(name) {
  slot_->Value = defaultValue;
}

int32_t SharedValue::AsInt() const {
  if (const auto* number = std::get_if<int32_t>(&slot_->Value)) return *number;
  // A text reads through LeadingInteger, so "-7 px" gives -7.
  return LeadingInteger(std::get<std::string>(slot_->Value));
}

std::string SharedValue::AsText() const {
  if (const auto* text = std::get_if<std::string>(&slot_->Value)) return *text;
  return std::to_string(std::get<int32_t>(slot_->Value));
}

void SharedValue::Set(int32_t value) {
  slot_->Value = value;
  Announce();
}

void SharedValue::Set(const std::string& value) {
  slot_->Value = value;
  Announce();
}

void SharedValue::Announce() const {
  // Only this holder's listener runs; other holders of the same name are not told.
  if (listener_) listener_();
}

void SharedValue::ResetAllForTests() {
  // The slots stay in the table, so existing holders keep sharing them.
  for (auto& [name, slot] : Table()) slot->Value = int32_t(0);
}

}  // namespace quillon

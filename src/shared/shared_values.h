#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

// A process-wide table of named values, each an integer or a text, created on first use of a
// name. A holder reads and writes one value; every holder of a name sees the same value.
class SharedValue {
 public:
  explicit SharedValue(const std::string& name);
  // A holder with a default writes the default when it is created (the last holder wins).
  SharedValue(const std::string& name, int32_t defaultValue);
  SharedValue(const std::string& name, const std::string& defaultValue);

  const std::string& Name() const { return name_; }

  // A text value reads as the integer its leading digits give (0 when none).
  int32_t AsInt() const;
  // An integer value reads as its decimal text.
  std::string AsText() const;

  void Set(int32_t value);
  void Set(const std::string& value);

  // Writes through this holder are announced to this one listener (replacing any earlier one).
  void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // Forgets every value; for tests that need a fresh table.
  static void ResetAllForTests();

  struct Slot;

 private:
  void Announce() const;

  std::string name_;
  std::shared_ptr<Slot> slot_;
  std::function<void()> listener_;
};

}  // namespace quillon

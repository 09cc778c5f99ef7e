/*
 * Checks SharedValue holders that share a name. They all see one value, and a holder built with a
 * default sets that value for every holder. Text values read as integers by their leading number,
 * and a listener runs only on a Set made through the holder it was registered on.
 */
#include "shared/shared_values.h"

#include <gtest/gtest.h>

namespace quillon::testing {
namespace {

TEST(SharedValuesTest, HoldersOfOneNameShareTheValueAndLastDefaultWins) {
  SharedValue first("test.timer", 150);
  SharedValue reader("test.timer");
  EXPECT_EQ(reader.AsInt(), 150);
  // The new default of 40 replaces 150 for every holder of the name, including first.
  SharedValue second("test.timer", 40);
  EXPECT_EQ(first.AsInt(), 40);
  reader.Set(7);
  EXPECT_EQ(second.AsInt(), 7);
  EXPECT_EQ(second.AsText(), "7");
}

TEST(SharedValuesTest, TextValuesReadAsTheirLeadingNumber) {
  SharedValue path("test.path", std::string("/tmp/a.gif"));
  EXPECT_EQ(path.AsText(), "/tmp/a.gif");
  // "/tmp/a.gif" has no leading digits, so AsInt reads 0.
  EXPECT_EQ(path.AsInt(), 0);
  path.Set(std::string("-12abc"));
  EXPECT_EQ(path.AsInt(), -12);
}

TEST(SharedValuesTest, ListenerHearsWritesThroughItsHolderOnly) {
  SharedValue announcing("test.mode");
  SharedValue other("test.mode");
  int calls = 0;
  int seen = -1;
  announcing.SetListener([&] {
    ++calls;
    seen = announcing.AsInt();
  });
  // A write through another holder of the same name must not call the listener.
  other.Set(5);
  EXPECT_EQ(calls, 0);
  announcing.Set(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace quillon::testing

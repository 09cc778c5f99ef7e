#include "record_by_hand.h"

#include <thread>

namespace quillon::testing {

GiflibAnimation RecordByHand(const TXDesktop& desktop, TPoint button,
                             std::chrono::milliseconds length, const TProgramFolder& folder,
                             const std::function<void()>& meanwhile) {
  const size_t before = folder.Gifs().size();
  // The pointer stays on the Record button, outside the area.
  desktop.Click(button);
  if (meanwhile) meanwhile();
  std::this_thread::sleep_for(length);
  desktop.Click(button);
  return folder.WaitForGif(before);
}

}  // namespace quillon::testing

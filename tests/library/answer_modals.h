#pragma once

#include <QWidget>
#include <functional>
#include <vector>

namespace quillon::testing {

// Answers the modal windows that open while `run` runs: each step gets the active modal
// window once it differs from the one the step before handled. A window still open two seconds
// after the last step is closed, so a wrong answer fails the test instead of hanging it.
void AnswerModals(const std::function<void()>& run,
                  std::vector<std::function<void(QWidget&)>> steps);

}  // namespace quillon::testing

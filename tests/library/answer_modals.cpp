#include "answer_modals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace quillon::testing {

void AnswerModals(const std::function<void()>& run,
                  std::vector<std::function<void(QWidget&)>> steps) {
  size_t next = 0;
  int idleTicks = 0;
  QWidget* handled = nullptr;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (next >= steps.size() || modal == handled) {
      if (++idleTicks == 100) {
        ADD_FAILURE() << "a window stayed open: " << modal->metaObject()->className();
        modal->close();
      }
      return;
    }
    idleTicks = 0;
    handled = modal;
    // Run from its own timer event: a step that opens the next modal window blocks in it, and
    // this timer must stay free to answer that window.
    QTimer::singleShot(0, modal, [step = steps[next++], modal] { step(*modal); });
  });
  timer.start(20);
  run();
  EXPECT_EQ(next, steps.size()) << "not every expected window opened";
}

}  // namespace quillon::testing

#pragma once

#include <QWidget>
#include <functional>

class QSlider;

namespace quillon {

// The in and out markers of the player's position bar: two small handles under its groove, at the
// first and the last frame until they are dragged (or set at the current frame), with the frames
// between them shown as a lighter span. Drawn over the bar, which keeps every click that does not
// take a handle.
class TTrimMarkers : public QWidget {
 public:
  explicit TTrimMarkers(QSlider& bar);

  // Back to the first and the last frame of a GIF of `count` frames.
  void Reset(int count);
  void SetIn(int frame);
  void SetOut(int frame);
  int Count() const { return count_; }
  int In() const { return in_; }
  int Out() const { return out_; }
  // Whether the markers leave out any frame.
  bool IsSet() const { return count_ > 0 && (in_ > 0 || out_ < count_ - 1); }

  // After every change of either marker.
  std::function<void()> OnChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The bar's x at the middle of its handle when it shows `frame`, on the scale the player gives
  // the bar when it plays (whatever the bar holds now).
  int XOf(int frame) const;
  int FrameAt(int x) const;
  void Changed();

  QSlider& bar_;
  int count_ = 0;
  int in_ = 0, out_ = 0;
  enum class TDrag { None, In, Out } drag_ = TDrag::None;
};

}  // namespace quillon

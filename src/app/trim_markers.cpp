/*
 * Marks in and out frames over a QSlider. A transparent child widget, sized to the bar, draws the
 * markers, and an event filter on the bar takes a left press only when it lands in the bottom rows
 * close to a marker; any other press reaches the bar. Frames map to x and back through the bar's
 * own style on a scale of 0 to count_, so the markers line up with its handle. Every change of
 * either marker repaints the overlay and calls OnChanged.
 */
#include "app/trim_markers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>

namespace quillon {

namespace {

// A press this close to a handle's middle, in the rows under the groove, takes the handle.
constexpr int kHandleReach = 5;
// The height of the handle triangles, and of the strip at the bottom where a press can take one.
constexpr int kHandleRows = 6;

}  // namespace

TTrimMarkers::TTrimMarkers(QSlider& bar) : QWidget(&bar), bar_(bar) {
  // The overlay takes no input itself; the event filter decides which presses to keep from the
  // bar.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  bar.installEventFilter(this);
  resize(bar.size());
}

void TTrimMarkers::Reset(int count) {
  count_ = std::max(count, 0);
  in_ = 0;
  // A count of 10 gives in 0 and out 9; a count of 0 or less gives in and out both 0.
  out_ = std::max(count_ - 1, 0);
  Changed();
}

void TTrimMarkers::SetIn(int frame) {
  in_ = std::clamp(frame, 0, std::max(count_ - 1, 0));
  // Out is pushed along so that in never passes it; with 10 frames and out at 4, SetIn(7) leaves
  // both at 7.
  out_ = std::max(out_, in_);
  Changed();
}

void TTrimMarkers::SetOut(int frame) {
  out_ = std::clamp(frame, 0, std::max(count_ - 1, 0));
  // The mirror of SetIn: in is pulled back so that it never passes out.
  in_ = std::min(in_, out_);
  Changed();
}

void TTrimMarkers::Changed() {
  update();
  if (OnChanged) OnChanged();
}

int TTrimMarkers::XOf(int frame) const {
  QStyleOptionSlider option;
  option.initFrom(&bar_);
  option.orientation = Qt::Horizontal;
  option.minimum = 0;
  // The scale runs to count_, not count_ - 1, so the last frame sits one step short of the right
  // end.
  option.maximum = count_;
  option.sliderPosition = option.sliderValue = std::clamp(frame, 0, count_);
  return bar_.style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar_)
      .center()
      .x();
}

int TTrimMarkers::FrameAt(int x) const {
  // span is the width in pixels from frame 0 to count_; if that is zero or less, for example on a
  // narrow bar, every x maps to frame 0.
  const int first = XOf(0), span = XOf(count_) - first;
  if (span <= 0) return 0;
  // x is clamped into the scale, so the far right gives count_, which SetIn and SetOut then clamp
  // to the last frame.
  return QStyle::sliderValueFromPosition(0, count_, std::clamp(x - first, 0, span), span);
}

bool TTrimMarkers::eventFilter(QObject* watched, QEvent* event) {
  // With fewer than two frames the markers take no presses, but they still follow the bar's size.
  if (watched != &bar_ || count_ < 2) {
    if (event->type() == QEvent::Resize) resize(bar_.size());
    return false;
  }
  switch (event->type()) {
    case QEvent::Resize:
      resize(bar_.size());
      return false;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (mouse->button() != Qt::LeftButton || at.y() < bar_.height() - kHandleRows) return false;
      // The nearer handle; the out marker when both are at one place past the first frame.
      const int toIn = std::abs(at.x() - XOf(in_)), toOut = std::abs(at.x() - XOf(out_));
      if (std::min(toIn, toOut) > kHandleReach) return false;
      // A tie goes to In only when in is at frame 0; with both markers at frame 5, the press takes
      // Out.
      drag_ = toIn < toOut || (toIn == toOut && in_ == 0) ? TDrag::In : TDrag::Out;
      // The press is kept from the bar, so the bar's own handle does not jump to the click.
      return true;
    }
    case QEvent::MouseMove:
      if (drag_ == TDrag::None) return false;
      if (drag_ == TDrag::In)
        SetIn(FrameAt(static_cast<QMouseEvent*>(event)->position().toPoint().x()));
      else
        SetOut(FrameAt(static_cast<QMouseEvent*>(event)->position().toPoint().x()));
      return true;
    case QEvent::MouseButtonRelease:
      if (drag_ == TDrag::None) return false;
      drag_ = TDrag::None;
      return true;
    default:
      return false;
  }
}

// No markers are drawn below two frames; the lighter span appears only when the markers leave out
// a frame.
void TTrimMarkers::paintEvent(QPaintEvent*) {
  if (count_ < 2) return;
  QPainter painter(this);
  const int left = XOf(in_), right = XOf(out_);
  if (IsSet())
    painter.fillRect(QRect(left, 2, right - left + 1, height() - 4), QColor(255, 255, 255, 70));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xFF, 0xD0, 0x00));
  const int bottom = height(), top = height() - kHandleRows;
  // Each marker is a triangle 8 px wide at the base, pointing up into the groove from the bottom
  // edge.
  for (const int x : {left, right})
    painter.drawPolygon(QPolygon({QPoint(x, top), QPoint(x - 4, bottom), QPoint(x + 4, bottom)}));
}

}  // namespace quillon

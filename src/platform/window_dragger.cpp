/*
 * Moves or resizes a top-level window by the mouse. Start first hands the drag to the window
 * manager, given the press in device pixels. If that is refused, it records the edges, the press
 * position and the starting geometry, and installs an application-wide event filter. From then on
 * each mouse move sets the window's place or size from how far the mouse has moved since the
 * press. A release, or a move with no button held, calls Stop, which removes the filter.
 */
#include "platform/window_dragger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

#include "platform/x11_window.h"

namespace quillon {

// Right and bottom are one past the last pixel, so the width is simply right - left. Example:
// start (100, 100, 200x150), left edge, delta (+180, 0), minimum 50x50: right 300, left min(280,
// 250) = 250, giving (250, 100, 50x150).
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum) {
  int left = start.left();
  int top = start.top();
  int right = start.left() + start.width();
  int bottom = start.top() + start.height();
  if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right - minimum.width());
  if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left + minimum.width());
  if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom - minimum.height());
  if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top + minimum.height());
  return QRect(left, top, right - left, bottom - top);
}

TWindowDragger::TWindowDragger(QWidget* window) : QObject(window), window_(window) {}

void TWindowDragger::Start(Qt::Edges edges, QPointF globalPos) {
  // Ends any earlier follow first, so a second Start never installs the filter twice.
  Stop();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // Not the toolkit's own system move: it starts from the toolkit's idea of where the window
  // is, which a reparenting window manager leaves stale.
  const QPointF device = globalPos * window_->devicePixelRatio();
  if (StartWindowManagerDrag(*window_, edges, device.toPoint())) return;
  // No window manager help (a bare X server): follow the mouse ourselves.
  following_ = true;
  edges_ = edges;
  pressPos_ = globalPos.toPoint();
  // move() places the frame and setGeometry() places the inside, so each mode records the
  // rectangle it will later set.
  startGeometry_ = edges ? window_->geometry() : QRect(window_->pos(), window_->size());
  qApp->installEventFilter(this);
}

void TWindowDragger::Stop() {
  if (!following_) return;
  following_ = false;
  qApp->removeEventFilter(this);
}

bool TWindowDragger::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    Stop();
  } else if (event->type() == QEvent::MouseMove) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A move with no button held means the release never reached the filter, so following ends
    // here.
    if (mouse->buttons() == Qt::NoButton) {
      Stop();
      return QObject::eventFilter(watched, event);
    }
    const QPoint delta = mouse->globalPosition().toPoint() - pressPos_;
    if (edges_)
      window_->setGeometry(ResizedGeometry(startGeometry_, edges_, delta, window_->minimumSize()));
    else
      window_->move(startGeometry_.topLeft() + delta);
    // Swallows the move, so no widget also reacts to the drag.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quillon

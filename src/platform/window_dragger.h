#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

class QWidget;

namespace quillon {

// The geometry a window sized on `edges` takes when the mouse has moved by `delta` since the
// press: the dragged edges follow the mouse, the opposite ones stay, and the size never goes
// below `minimum`.
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

// Moves or sizes a top-level window with the mouse: through the window manager when it offers
// that, otherwise the window follows the mouse until the button is released.
class TWindowDragger : public QObject {
 public:
  explicit TWindowDragger(QWidget* window);

  // Call from a mouse press; no edges means a move. `globalPos` is the press position.
  void Start(Qt::Edges edges, QPointF globalPos);
  bool IsFollowing() const { return following_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Stop();

  QWidget* window_;
  bool following_ = false;
  Qt::Edges edges_;
  QPoint pressPos_;
  QRect startGeometry_;
};

}  // namespace quillon

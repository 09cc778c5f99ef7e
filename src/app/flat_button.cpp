/*
 * Draws the toolbar's glyphs as vector paths and provides the flat button that shows them.
 * GlyphPath maps a glyph code to one of the builders below. Each builder draws in a box of side s
 * centred on the origin, so paintEvent only translates to the button's centre before filling the
 * path white. The button has a fixed size of kButtonSide and repaints on enter and leave, so its
 * hover shade follows the mouse.
 */
#include "app/flat_button.h"

#include <QPainter>
#include <QtMath>

#include "session/toolbar_geometry.h"

namespace quillon {

namespace {

// A small window: frame with a title bar.
QPainterPath WindowGlyph(qreal s) {
  QPainterPath path;
  path.addRect(-s / 2, -s / 2, s, s);
  // Under the default odd-even fill, the inner rectangle cuts a hole. This leaves a 1.5-pixel
  // frame with a 3.5-pixel title bar. For s 16, the outer box spans -8..8 and the hole spans
  // -6.5..6.5 across and -4.5..6.5 down.
  path.addRect(-s / 2 + 1.5, -s / 2 + 3.5, s - 3, s - 5);
  return path;
}

QPainterPath RecordGlyph(qreal s) {
  QPainterPath path;
  path.addEllipse(QPointF(0, 0), s * 0.42, s * 0.42);
  return path;
}

QPainterPath StopGlyph(qreal s) {
  QPainterPath path;
  path.addRect(-s * 0.38, -s * 0.38, s * 0.76, s * 0.76);
  return path;
}

QPainterPath PlayGlyph(qreal s) {
  QPainterPath path;
  path.moveTo(-s * 0.35, -s * 0.45);
  path.lineTo(s * 0.45, 0);
  path.lineTo(-s * 0.35, s * 0.45);
  path.closeSubpath();
  return path;
}

QPainterPath PauseGlyph(qreal s, bool bold) {
  // The bold form widens each bar from 0.26 s to 0.34 s. The outer edges stay at ±0.42 s, so the
  // gap shrinks from 0.32 s to 0.16 s.
  const qreal bar = bold ? s * 0.34 : s * 0.26;
  QPainterPath path;
  path.addRect(-s * 0.42, -s * 0.45, bar, s * 0.9);
  path.addRect(s * 0.42 - bar, -s * 0.45, bar, s * 0.9);
  return path;
}

QPainterPath CameraGlyph(qreal s) {
  QPainterPath body;
  body.addRoundedRect(-s / 2, -s * 0.3, s, s * 0.7, 1.5, 1.5);
  QPainterPath hump;
  hump.addRect(-s * 0.2, -s * 0.45, s * 0.4, s * 0.2);
  QPainterPath lens;
  lens.addEllipse(QPointF(0, s * 0.05), s * 0.22, s * 0.22);
  // united merges the hump into the body, and subtracted punches the lens out. The result fills as
  // one outline with a round hole.
  return body.united(hump).subtracted(lens);
}

// A cog: a ring with eight teeth.
QPainterPath GearGlyph(qreal s) {
  QPainterPath wheel;
  wheel.addEllipse(QPointF(0, 0), s * 0.36, s * 0.36);
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    tooth.addRect(-s * 0.09, -s * 0.5, s * 0.18, s * 0.2);
    // Each tooth starts pointing up, from 0.3 s to 0.5 s out, and is turned about the centre in
    // 45-degree steps. It overlaps the wheel of radius 0.36 s, so united yields one outline.
    wheel = wheel.united(QTransform().rotate(45.0 * i).map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 0), s * 0.15, s * 0.15);
  return wheel.subtracted(hole);
}

QPainterPath FolderGlyph(qreal s) {
  QPainterPath path;
  path.moveTo(-s / 2, -s * 0.35);
  path.lineTo(-s * 0.1, -s * 0.35);
  path.lineTo(0, -s * 0.22);
  path.lineTo(s / 2, -s * 0.22);
  path.lineTo(s / 2, s * 0.4);
  path.lineTo(-s / 2, s * 0.4);
  path.closeSubpath();
  return path;
}

}  // namespace

QPainterPath GlyphPath(QChar code, qreal size, bool bold) {
  // Each code maps to one shape: '1' window, ':' record, '<' stop, 0xB5 camera, '@' gear, '4'
  // play, ';' pause, '5' folder. bold changes only the pause bars.
  switch (code.unicode()) {
    case u'1':
      return WindowGlyph(size);
    case u':':
      return RecordGlyph(size);
    case u'<':
      return StopGlyph(size);
    case 0xB5:
      return CameraGlyph(size);
    case u'@':
      return GearGlyph(size);
    case u'4':
      return PlayGlyph(size);
    case u';':
      return PauseGlyph(size, bold);
    case u'5':
      return FolderGlyph(size);
    default:
      return {};
  }
}

TFlatButton::TFlatButton(QChar glyph, int glyphSize, const QString& hint, int value,
                         QWidget* parent, bool bold)
    : QAbstractButton(parent), glyph_(glyph), glyphSize_(glyphSize), bold_(bold), value_(value) {
  setToolTip(hint);
  setFixedSize(kButtonSide, kButtonSide);
  setAttribute(Qt::WA_Hover);
  // Clicked carries the value given here. SetGlyph changes only the picture, never the value.
  connect(this, &QAbstractButton::clicked, this, [this] { emit Clicked(value_); });
}

void TFlatButton::SetGlyph(QChar glyph) {
  glyph_ = glyph;
  update();
}

void TFlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // isDown also covers a press held with Space, when the mouse may be elsewhere.
  const bool highlighted = underMouse() || isDown();
  painter.fillRect(rect(), highlighted ? QColor(0x49, 0x49, 0x49) : QColor(0x80, 0x80, 0x80));
  // The focus frame shows once the keyboard has been used to move around, as Qt's styles do.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The adjustment by -1 keeps the 1-pixel frame's right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // Antialiasing is set after the frame, so it applies only to the glyph.
  painter.setRenderHint(QPainter::Antialiasing);
  // The centre is taken as a QRectF so it falls on a pixel boundary. For a side of 24, the origin
  // lands at (12, 12), matching the glyph builders' centred boxes.
  painter.translate(QRectF(rect()).center());
  painter.fillPath(GlyphPath(glyph_, glyphSize_, bold_), Qt::white);
}

void TFlatButton::enterEvent(QEnterEvent* event) {
  // underMouse is read only in paintEvent, so entering and leaving must request a repaint for the
  // shade to change.
  update();
  QAbstractButton::enterEvent(event);
}

void TFlatButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace quillon

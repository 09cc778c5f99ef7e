#pragma once

#include <QAbstractButton>
#include <QChar>
#include <QPainterPath>

namespace quillon {

// The vector shape drawn for a toolbar glyph code (the character the button was given), in a
// box of `size` x `size` centred on (0, 0). Unknown codes give an empty path.
QPainterPath GlyphPath(QChar code, qreal size, bool bold = false);

// A flat, custom-drawn push button: grey face, white glyph, darker face under the mouse. A
// click (left press and release, or Space) reports the button's value.
class TFlatButton : public QAbstractButton {
  Q_OBJECT
 public:
  TFlatButton(QChar glyph, int glyphSize, const QString& hint, int value, QWidget* parent,
              bool bold = false);

  void SetGlyph(QChar glyph);
  QChar Glyph() const { return glyph_; }
  int Value() const { return value_; }

 signals:
  void Clicked(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QChar glyph_;
  int glyphSize_;
  bool bold_;
  int value_;
};

}  // namespace quillon

/*
 * Paints the banner. The text becomes a path in the first heavy serif found, centred on the
 * widget, outlined in dark grey and filled with a grey–silver–grey gradient from top to bottom.
 */
#include "app/banner.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillon {

TBanner::TBanner(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TBanner::FontFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"Cooper Black", "URW Bookman", "DejaVu Serif"})
    if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
      return QString::fromLatin1(name);
  // When none of the three fonts is installed, the system's general font is used.
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void TBanner::paintEvent(QPaintEvent*) {
  QFont font(FontFamily());
  font.setPixelSize(50);
  font.setBold(true);
  QPainterPath path;
  path.addText(0, 0, font, text_);
  const QRectF bounds = path.boundingRect();
  // addText puts the baseline at y 0, so the path is moved by its own bounding-box centre onto the
  // widget centre. This centres the ink of the letters, not the font's line box.
  path.translate(rect().center() - bounds.center());

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF placed = path.boundingRect();
  QLinearGradient gradient(placed.topLeft(), placed.bottomLeft());
  gradient.setColorAt(0.0, QColor(0x49, 0x49, 0x49));
  gradient.setColorAt(0.5, QColor(0xC0, 0xC0, 0xC0));
  gradient.setColorAt(1.0, QColor(0x49, 0x49, 0x49));
  // The 4-pixel pen is centred on the outline, and the fill drawn after it covers its inner half.
  // That leaves a 2-pixel dark edge outside the glyphs.
  painter.strokePath(path, QPen(QColor(0x2C, 0x2C, 0x2C), 4.0));
  painter.fillPath(path, gradient);
}

}  // namespace quillon

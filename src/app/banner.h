#pragma once

#include <QString>
#include <QWidget>

namespace quillon {

// The title shown while nothing is loaded: the text as an outlined path with a silver
// gradient. Takes no mouse input; around the text the window behind shows through.
class TBanner : public QWidget {
 public:
  TBanner(const QString& text, QWidget* parent);

  // The heavy serif the banner is set in: the first that exists of Cooper Black,
  // URW Bookman and DejaVu Serif.
  static QString FontFamily();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace quillon

#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "app/banner.h"
#include "app/image_area.h"
#include "app/toolbar_panel.h"
#include "library/gif_list_window.h"
#include "platform/wayland_window.h"
#include "platform/window_dragger.h"
#include "platform/x11_window.h"
#include "session/capture_geometry.h"

// The icon lives in this library's resources, which a static library has to register.
static void RegisterResources() {
  Q_INIT_RESOURCE(quillon);
}

namespace quillon {

namespace {

const QString kCaption = QStringLiteral("Quillon v1.0");
const QColor kGrey(0x80, 0x80, 0x80);
// Near a corner, a press on one edge of the sizing frame sizes on both.
constexpr int kCornerReach = 16;

Qt::CursorShape CursorFor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  if (horizontal) return Qt::SizeHorCursor;
  if (vertical) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

}  // namespace

TMainWindow::TMainWindow() {
  RegisterResources();
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(QStringLiteral(":/quillon.svg")));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font = QApplication::font();
  font.setPointSize(8);
  setFont(font);
  setAutoFillBackground(true);
  SetBackground(kGrey);
  setMouseTracking(true);
  setMinimumSize(120, 90);

  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedHeight(5);
  progressBar_->setStyleSheet(
      QStringLiteral("QProgressBar { border: none; background: #c0c0c0; }"
                     "QProgressBar::chunk { background: #008000; }"));
  progressBar_->hide();
  imageArea_ = new TImageArea(this);
  banner_ = new TBanner(kCaption, this);
  banner_->hide();
  popupMenu_ = new QMenu(this);
  const QString menuText =
      QStringLiteral("Open gif list\r\nCopy gif to cliboard\r\nSave frame image as");
  const QStringList items = menuText.split(QStringLiteral("\r\n"));
  for (int i = 0; i < items.size(); ++i)
    connect(popupMenu_->addAction(items[i]), &QAction::triggered, this, [this, i] {
      if (OnMenuItem) OnMenuItem(i);
    });
  popupMenu_->addSeparator();
  sizeAction_ = popupMenu_->addAction(QStringLiteral("Size and position..."));
  fitAction_ = popupMenu_->addAction(QStringLiteral("Fit to a window"));
  connect(sizeAction_, &QAction::triggered, this, [this] {
    if (OnSizeAndPosition) OnSizeAndPosition();
  });
  connect(fitAction_, &QAction::triggered, this, [this] {
    if (OnFitToWindow) OnFitToWindow();
  });
  connect(popupMenu_->addAction(QStringLiteral("Export as...")), &QAction::triggered, this,
          [this] { gifList_->ExportCurrentGif(); });
  monitorAction_ = popupMenu_->addAction(QStringLiteral("Choose the monitor again"));
  connect(monitorAction_, &QAction::triggered, this, [this] {
    if (OnChooseMonitorAgain) OnChooseMonitorAgain();
  });
  toolbar_ = new TToolbarPanel(*this);
  gifList_ = new TGifListWindow(
      this, {.OnGifSelected =
                 [this](const std::string& path) {
                   if (OnGifChosen) OnGifChosen(QString::fromStdString(path));
                 },
             .FrameCount = [this] { return PlayerFrameCount ? PlayerFrameCount() : 0; },
             .CurrentFrame = [this] { return imageArea_->Bitmap(); },
             .ShowNote = [this](const QString& text,
                                bool lasting) { toolbar_->ShowNote(text, lasting); }});
  dragger_ = new TWindowDragger(this);

  // Bottom-docked children stack upward from the bottom edge: progress bar, then toolbar.
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addWidget(imageArea_, 1);
  layout_->addWidget(toolbar_);
  layout_->addWidget(progressBar_);

  OnMenuItem = [this](int item) { gifList_->HandleMainMenu(item); };

  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->geometry();
    move(available.left() + (available.width() - kWidth) / 2,
         available.top() + (available.height() - kHeight) / 2);
  }
}

TMainWindow::~TMainWindow() {
  // Its hooks reach into the session and the image area: it goes first.
  delete gifList_;
}

void TMainWindow::ShowFrame(const TBitmap& bitmap) {
  imageArea_->SetBitmap(bitmap);
}

void TMainWindow::SetAreaColor(const QColor& color) {
  imageArea_->Clear(color);
  SetBackground(color);
  update();
}

void TMainWindow::SetProgress(int percent) {
  progressBar_->setValue(percent);
}

void TMainWindow::ShowProgress(bool visible) {
  progressBar_->setVisible(visible);
  layout_->activate();  // the toolbar moves at once, not at the next layout pass
}

void TMainWindow::ShowBanner(bool visible) {
  banner_->setVisible(visible);
  banner_->update();
}

void TMainWindow::PlaceHole(const TDeviceRect& hole) {
  const qreal ratio = devicePixelRatio();
  const int edge = qRound(2 * kViewfinderBorder * ratio);
  const int toolbar = qRound(kToolbarHeight * ratio);
  const QRect outer(hole.X - edge, hole.Y - edge, hole.Width + 2 * edge,
                    hole.Height + 2 * edge + toolbar);
  // Straight to the X server: the toolkit's idea of the position may be stale.
  if (!RequestWindowGeometry(*this, outer))
    setGeometry(QRectF(QPointF(outer.topLeft()) / ratio, QSizeF(outer.size()) / ratio).toRect());
}

void TMainWindow::Startup() {
  if (OnCreated) OnCreated();
  show();
}

void TMainWindow::StartWindowMove(QPointF globalPos) {
  dragger_->Start({}, globalPos);
}

namespace {

QMargins ToLogical(const QMargins& device, qreal ratio) {
  return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio),
                  qRound(device.right() / ratio), qRound(device.bottom() / ratio));
}

}  // namespace

// A frameless window has no decorations, whatever the platform reports for it.
QMargins TMainWindow::Decorations() const {
  if (frameWidth_ > 0) return {};
  if (const auto placement = QueryWindowPlacement(*this); placement && isVisible())
    return ToLogical(placement->Frame, devicePixelRatio());
  const QRect frame = frameGeometry(), client = geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

QMargins TMainWindow::ExpectedDecorations() {
  const QMargins asked = ToLogical(RequestFrameExtents(*this), devicePixelRatio());
  return asked.isNull() ? decorations_ : asked;
}

// The position from the X server, the size from the toolkit, which lays the window out.
QRect TMainWindow::OuterRect() const {
  QRect client = geometry();
  if (const auto placement = QueryWindowPlacement(*this); placement && isVisible())
    client.moveTopLeft(placement->Client.topLeft() / devicePixelRatio());
  return client.marginsAdded(Decorations());
}

QPoint TMainWindow::OuterDeviceOrigin() const {
  if (const auto placement = QueryWindowPlacement(*this); placement && isVisible())
    return frameWidth_ > 0 ? placement->Client.topLeft() : placement->Outer().topLeft();
  return OuterRect().topLeft() * devicePixelRatio();
}

QSize TMainWindow::ClientSize() const {
  return size() - QSize(2 * frameWidth_, 2 * frameWidth_);
}

void TMainWindow::SetViewfinderStyle(bool viewfinder) {
  const QRect outer = OuterRect();
  frameWidth_ = viewfinder ? kViewfinderBorder : 0;
  layout_->setContentsMargins(frameWidth_, frameWidth_, frameWidth_, frameWidth_);
  Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
  if (viewfinder)
    flags |= Qt::FramelessWindowHint;
  else
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
             Qt::WindowCloseButtonHint;
  if (windowFlags() != flags) {
    const bool visible = isVisible();
    const bool inPlace = ChangeFlagsInPlace(*this, flags);
    if (!inPlace) setWindowFlags(flags);  // hides the window
    // The outer rectangle stays where it is: the normal shape's decorations go inside it.
    setGeometry(outer.marginsRemoved(viewfinder ? QMargins() : ExpectedDecorations()));
    if (visible && !inPlace) show();
    // What showing it again would bring (see showEvent), without a resize: a window that asks
    // for one on sway is put back in the middle.
    if (inPlace) LayOut();
  }
  if (!viewfinder) unsetCursor();
  update();
}

void TMainWindow::SetShape(const QRegion& shape) {
  SetWindowShape(*this, shape);
}

void TMainWindow::SetBackground(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
}

void TMainWindow::MakeTopmost() {
  const Qt::WindowFlags flags = windowFlags() | Qt::WindowStaysOnTopHint;
  if (flags != windowFlags() && !ChangeFlagsInPlace(*this, flags)) setWindowFlags(flags);
  raise();
}

void TMainWindow::StepBack() {
  // Only where the window can change in place: shown anew, a compositor would place it anew.
  if (ChangeFlagsInPlace(*this, windowFlags() & ~Qt::WindowStaysOnTopHint)) lower();
}

void TMainWindow::SetOuterSize(int width, int height) {
  const QMargins frame = Decorations();
  resize(width - frame.left() - frame.right(), height - frame.top() - frame.bottom());
}

Qt::Edges TMainWindow::FrameEdgesAt(QPoint pos) const {
  const int e = frameWidth_;
  if (e == 0) return {};
  const bool left = pos.x() < e, right = pos.x() >= width() - e;
  const bool top = pos.y() < e, bottom = pos.y() >= height() - e;
  if (!left && !right && !top && !bottom) return {};
  Qt::Edges edges;
  if (left || ((top || bottom) && pos.x() < kCornerReach)) edges |= Qt::LeftEdge;
  if (right || ((top || bottom) && pos.x() >= width() - kCornerReach)) edges |= Qt::RightEdge;
  if (top || ((left || right) && pos.y() < kCornerReach)) edges |= Qt::TopEdge;
  if (bottom || ((left || right) && pos.y() >= height() - kCornerReach)) edges |= Qt::BottomEdge;
  return edges;
}

void TMainWindow::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = FrameEdgesAt(event->position().toPoint());
  if (event->button() == Qt::RightButton && !edges) {
    // A recording keeps the size and place of its hole.
    const bool locked = HoleLocked && HoleLocked();
    sizeAction_->setEnabled(!locked);
    fitAction_->setEnabled(!locked);
    // Only a screen-cast portal shares one monitor that the user picked.
    monitorAction_->setVisible(PicksAMonitor && PicksAMonitor());
    monitorAction_->setEnabled(!locked);
    activateWindow();
    raise();
    popupMenu_->exec(QCursor::pos());
    return;
  }
  dragger_->Start(edges, event->globalPosition());
}

void TMainWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton && !dragger_->IsFollowing())
    setCursor(CursorFor(FrameEdgesAt(event->position().toPoint())));
  QWidget::mouseMoveEvent(event);
}

void TMainWindow::PlaceBanner() {
  // The banner keeps 10 pixels to the image area's edges and sits 10 pixels above the toolbar.
  const QRect client =
      rect().marginsRemoved(QMargins(frameWidth_, frameWidth_, frameWidth_, frameWidth_));
  banner_->setGeometry(client.adjusted(10, 10, -10, -(10 + kToolbarHeight)));
}

void TMainWindow::RememberDecorations() {
  if (frameWidth_ != 0 || !isVisible()) return;
  decorations_ = Decorations();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TMainWindow::LayOut() {
  layout_->activate();
  PlaceBanner();
  RememberDecorations();
  if (resizeHandler_) resizeHandler_();
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  RememberDecorations();
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  // One pixel wider and back: the panel lays out the shape and banner for the shown window.
  resize(width() + 1, height());
  resize(width() - 1, height());
}

void TMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Restored by the desktop (a task bar): a change of shape re-shows the window, which must not
  // bring back the minimise of the folder button.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (change->oldState() & Qt::WindowMinimized && !(windowState() & Qt::WindowMinimized))
    ForgetMinimisedStart(*this);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  if (OnClosing) OnClosing();
  event->accept();
}

}  // namespace quillon

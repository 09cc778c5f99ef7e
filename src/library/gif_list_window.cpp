#include "library/gif_list_window.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "library/file_actions.h"
#include "library/file_size.h"
#include "library/gif_folder.h"

namespace quillon {

namespace {

// Outer size and place, frame included; the client area shrinks once the window manager has
// framed the window.
constexpr QSize kOuterSize(171, 247);
constexpr QPoint kPosition(35, 105);
constexpr int kMargin = 5;
constexpr int kInfoHeight = 15;
constexpr int kNameRole = Qt::UserRole;

}  // namespace

// A dialog of the main window: window managers keep it above that window, which stays above all
// others and would otherwise cover it.
TGifListWindow::TGifListWindow(QWidget* mainWindow, TGifListHooks hooks)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow),
      hooks_(std::move(hooks)),
      list_(new QListWidget(this)),
      info_(new QLabel(this)),
      contextMenu_(new QMenu(this)),
      exporter_(mainWindow, hooks_.CurrentFrame),
      gifExporter_(mainWindow, hooks_.ShowNote) {
  setWindowTitle(QStringLiteral("Gifs list"));
  QFont windowFont = font();
  windowFont.setPointSize(8);
  setFont(windowFont);

  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  info_->setFixedHeight(kInfoHeight);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addWidget(list_);
  layout->addWidget(info_);

  // The menu texts keep their spelling on purpose (docs/compatibility.md).
  contextMenu_->addAction(QStringLiteral("Copy gif file to cliboard"), this,
                          &TGifListWindow::CopyCurrentGif);
  contextMenu_->addSeparator();
  contextMenu_->addAction(QStringLiteral("Delete gif file"), this,
                          &TGifListWindow::DeleteCurrentGif);

  connect(list_, &QListWidget::itemSelectionChanged, this, &TGifListWindow::OnSelectionChanged);
  connect(list_, &QWidget::customContextMenuRequested, this, &TGifListWindow::OpenContextMenu);
  list_->viewport()->installEventFilter(this);

  setFixedSize(kOuterSize);
  move(kPosition);
}

void TGifListWindow::HandleMainMenu(int item) {
  switch (item) {
    case kOpenList:
      OpenList();
      break;
    case kCopyGif:
      CopyCurrentGif();
      break;
    case kSaveFrame:
      exporter_.ExportFrame();
      break;
    default:
      break;
  }
}

void TGifListWindow::OpenList() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  list_->setFocus();
  RebuildList();
}

void TGifListWindow::RebuildList() {
  {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const std::string& name : ListGifFolder(GifsFolder())) {
      auto* item = new QListWidgetItem(QFile::decodeName(name.c_str()), list_);
      // The bytes of the name, which a non-UTF-8 name would not survive as text.
      item->setData(kNameRole, QByteArray::fromStdString(name));
    }
    if (list_->count() > 0) list_->setCurrentRow(list_->count() - 1);
  }
  QListWidgetItem* last = list_->count() > 0 ? list_->item(list_->count() - 1) : nullptr;
  SelectFile(last ? last->data(kNameRole).toByteArray().toStdString() : std::string());
}

void TGifListWindow::SelectFile(const std::string& name) {
  const std::string path = GifsFolder() + name;
  currentGif_.Set(path);
  if (hooks_.OnGifSelected) hooks_.OnGifSelected(path);
  const std::string size = FormatFileSize(FileSizeOrZero(path));
  const int frames = hooks_.FrameCount ? hooks_.FrameCount() : 0;
  info_->setText(QStringLiteral("Count - %2   Size - %1 ")
                     .arg(QString::fromStdString(size), QString::number(frames)));
}

void TGifListWindow::ExportCurrentGif() {
  gifExporter_.Export(currentGif_.AsText());
}

void TGifListWindow::CopyCurrentGif() {
  CopyGifToClipboard(currentGif_.AsText(), hooks_.CurrentFrame ? hooks_.CurrentFrame() : TBitmap{});
}

void TGifListWindow::DeleteCurrentGif() {
  const std::string problem = DeleteGifFile(currentGif_.AsText(), GifsFolder());
  RebuildList();
  if (!problem.empty())
    QMessageBox::warning(this, QStringLiteral("Quillon v1.0"), QString::fromStdString(problem));
}

QString TGifListWindow::InfoText() const {
  return info_->text();
}

bool TGifListWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The frame is known only once the window manager has framed the window.
  if (event->type() == QEvent::Show || event->type() == QEvent::Move) FitOuterSize();
  return handled;
}

// A right press only opens the menu, which acts on the current file: it must not select (and so
// load) the item under the pointer first.
bool TGifListWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool press =
      event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (watched == list_->viewport() && press &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
    return true;
  return QWidget::eventFilter(watched, event);
}

void TGifListWindow::FitOuterSize() {
  const QSize frame = frameGeometry().size() - size();
  if (frame == QSize(0, 0) || size() + frame == kOuterSize) return;
  setFixedSize(kOuterSize - frame);
}

void TGifListWindow::OnSelectionChanged() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  SelectFile(selected.first()->data(kNameRole).toByteArray().toStdString());
}

void TGifListWindow::OpenContextMenu(const QPoint& position) {
  contextMenu_->popup(list_->viewport()->mapToGlobal(position));
}

}  // namespace quillon

#include "library/frame_exporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>

#include "library/bitmap_image.h"
#include "library/gif_frame_writer.h"
#include "shared/safe_replace.h"

namespace quillon {

namespace {

// Image format names by format number; GIF is written by the project's own codec instead.
constexpr const char* kWriterFormats[] = {"bmp", "jpeg", "gif", "tiff", "png"};

// The file-type list and the extension each entry completes a bare name with.
struct FileType {
  const char* Filter;
  const char* Suffix;
};
constexpr FileType kFileTypes[] = {
    {"Bmp (*.bmp)", "bmp"}, {"Gif (*.gif)", "gif"}, {"jpg (*.jpg)", "jpg"}, {"png (*.png)", "png"}};

QString SuffixForFilter(const QString& filter) {
  for (const FileType& type : kFileTypes)
    if (filter == QLatin1String(type.Filter)) return QLatin1String(type.Suffix);
  return {};
}

// Encoded in memory, then written by the safe replace: the target is replaced only when complete.
void WriteImage(const QImage& image, const std::string& fileName, TFrameFormat format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, kWriterFormats[size_t(format)]);
  if (format == TFrameFormat::Jpeg) writer.setQuality(100);
  if (!writer.write(image)) return;
  TSafeReplace file(fileName);
  if (file.Opened() && file.Write(bytes.constData(), size_t(bytes.size()))) file.Commit();
}

}  // namespace

TFrameExporter::TFrameExporter(QWidget* dialogOwner, std::function<TBitmap()> currentFrame)
    : dialogOwner_(dialogOwner), currentFrame_(std::move(currentFrame)) {}

void TFrameExporter::ExportFrame() {
  if (folder_.isEmpty()) folder_ = QDir::currentPath();
  QFileDialog dialog(dialogOwner_, QStringLiteral("Save file"), folder_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const FileType& type : kFileTypes) filters << QLatin1String(type.Filter);
  dialog.setNameFilters(filters);
  if (!fileType_.isEmpty()) dialog.selectNameFilter(fileType_);
  // A name typed without an extension gets the one of the chosen file type.
  dialog.setDefaultSuffix(SuffixForFilter(dialog.selectedNameFilter()));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixForFilter(filter)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().first();
  folder_ = QFileInfo(chosen).absolutePath();
  fileType_ = dialog.selectedNameFilter();
  const std::string fileName = QFile::encodeName(chosen).toStdString();
  SelectFormat(fileName);
  SaveFrame(fileName);
}

void TFrameExporter::SelectFormat(const std::string& fileName) {
  format_ = FormatForFileName(fileName, format_);
}

void TFrameExporter::SaveFrame(const std::string& fileName) {
  const TBitmap frame = currentFrame_ ? currentFrame_() : TBitmap();
  if (frame.IsEmpty() || fileName.empty()) return;
  if (format_ == TFrameFormat::Gif) {
    WriteFrameAsGif(frame, fileName);
    return;
  }
  WriteImage(ToQImage(frame), fileName, format_);
}

}  // namespace quillon

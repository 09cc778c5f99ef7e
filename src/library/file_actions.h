#pragma once

#include <QMimeData>
#include <memory>
#include <string>

#include "shared/bitmap.h"

class QWidget;

namespace quillon {

// The clipboard form of one file, which the common Linux file managers paste as a copy:
// text/uri-list, x-special/gnome-copied-files ("copy"), application/x-kde-cutselection ("0")
// and the path as text/plain.
std::unique_ptr<QMimeData> MakeFileMimeData(const std::string& path);

// Puts the file at `path` on the clipboard as a file object, with its bytes as image/gif (for
// programs that paste image data) and `frameOnShow`, when it is not empty, as image/png. An
// empty path or a folder is left alone; a file that cannot be read or is no GIF goes as a
// reference only.
void CopyGifToClipboard(const std::string& path, const TBitmap& frameOnShow = {});

// Moves `path` to the desktop trash (restorable, no question asked) when it is a regular file
// directly inside `gifsFolder`; anything else is left alone. A missing home trash is made first.
// Returns why the file stays where it is when it could not be moved, else "".
std::string DeleteGifFile(const std::string& path, const std::string& gifsFolder);

// Minimises `mainWindow` and asks the desktop's file manager to show the file selected; without
// a file manager service its folder is opened with xdg-open.
void ShowInExplorer(const std::string& path, QWidget* mainWindow);

}  // namespace quillon

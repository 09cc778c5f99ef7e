#pragma once

#include <QString>

namespace quillon {

// Shows `summary` and `body` as a desktop notification through the session bus, for a start that
// has no window to say why it ended. Needs a QCoreApplication; false when no notification
// service answered within a second or two.
bool ShowDesktopNotice(const QString& summary, const QString& body);

}  // namespace quillon

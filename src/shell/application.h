#pragma once

#include <QString>

namespace darvel::shell {

// What every one of the three programs sets once its application object exists: the
// shared application name (so all three find the same per-user data folder), the
// displayed name, right-to-left layout, the desktop entry, the window icon and the font.
void setUpApplication(const QString& displayName);

// The desktop entry's name (without ".desktop"), which is also the icon's name.
QString desktopId(); // "ir.darvelsoft.Darvel"

} // namespace darvel::shell

#pragma once

#include <QString>

namespace darvel::app {

// Opens (or, on the first start, creates) the data folder's databases, wires the
// subsystems into the main window and shows it. On failure nothing is changed and the
// error names the file or folder at fault.
bool startDarvel(QString* error);
// Wires the subsystems into every main window that is created.
void installHooks();

} // namespace darvel::app

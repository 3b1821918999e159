#pragma once

#include <QString>

namespace darvel::app {

// Opens (or, on the first start, creates) the data folder's databases, wires the
// subsystems into the main window and shows it. On failure nothing is changed and the
// error names the file or folder at fault. With a clinic password set, it is asked for
// first; leaving there gives false with an empty error.
bool startDarvel(QString* error);
// Wires the subsystems into every main window that is created.
void installHooks();

} // namespace darvel::app

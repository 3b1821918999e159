#pragma once

#include <optional>

namespace darvel::app {

// "Darvel --export FILE [--history]": writes the subjects (or every scoring kept) of the data
// folder to FILE in the format its extension names, shows no window, and works while the
// program itself runs. Returns the exit code, or nothing when the arguments ask for no export.
std::optional<int> runExportCommand(int argc, char* argv[]);

} // namespace darvel::app

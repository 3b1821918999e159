#pragma once

namespace darvel::shell {
class Frm1;
}

namespace darvel::subjects {

// Fills the main window's panel Frame10: the registration of a subject.
void buildRegistration(shell::Frm1* main);
// The register command: opens the panel with a new row, today's date and time and a proposed code.
void openRegistration(shell::Frm1* main);

} // namespace darvel::subjects

#pragma once

namespace darvel::shell {
class Frm1;
}

namespace darvel::subjects {

// Fills the main window's panel Frame10, the registration of a subject, and wires the register
// command Command1 to open it with a new row, today's date and time and a proposed code.
void buildRegistration(shell::Frm1* main);

} // namespace darvel::subjects

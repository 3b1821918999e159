#pragma once

namespace darvel::mainwindow {
class Frm1;
}

namespace darvel::subjects {

// Wires the register command Command1 to open the main window's panel Frame10, the
// registration of a subject, with a new row, today's date and time and a proposed code. The
// panel's controls are made on the first opening.
void buildRegistration(mainwindow::Frm1* main);

} // namespace darvel::subjects

#pragma once

namespace darvel::mainwindow {
class Frm1;
}

namespace darvel::questionnaire {

// Shows the main window's panel Frame1, the editor of the stored item texts (table QUS), on
// item 1; the open panels stay as they are. The panel's controls are made on the first opening.
void openItemEditor(mainwindow::Frm1* main);

} // namespace darvel::questionnaire

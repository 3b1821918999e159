#pragma once

namespace darvel::shell {
class Frm1;
}

namespace darvel::questionnaire {

// Fills the main window's panel Frame1: the editor of the stored item texts (table QUS).
void buildItemEditor(shell::Frm1* main);
// Shows the editor on item 1; the open panels stay as they are.
void openItemEditor(shell::Frm1* main);

} // namespace darvel::questionnaire

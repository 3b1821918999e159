#pragma once

#include "tableview.h"

namespace darvel::registration {

// The next free code: the number after the last row's code in table order, skipping
// codes that are taken; empty when the view holds no row. Leaves its last filter on the view.
QString ProposeCode(store::TableView& codeView);

} // namespace darvel::registration

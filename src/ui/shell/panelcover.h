#pragma once

#include <QList>

class QWidget;

namespace darvel::shell {

// A panel that opens over other controls of its window covers them whole or leaves them whole:
// while it shows, an opaque surface of the panel's own look lies under it and reaches over every
// control the panel would otherwise cut through (the controls it reaches in turn, too), and the
// panel draws no frame of its own inside it. A transient control (a hint strip) that the panel
// would cut through is hidden instead. A window's decoration, a picture with no text behind the
// controls, is no control.
void coverWhole(QWidget* panel, const QList<QWidget*>& transients = {});
// Whether a control, shown now, would be cut through by a panel that shows.
bool cutByPanel(QWidget* control);

} // namespace darvel::shell

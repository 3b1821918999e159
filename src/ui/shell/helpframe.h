#pragma once

class QWidget;

namespace darvel::shell {

// A help frame lies over the controls of its window. While it shows, the keyboard stays in
// it: the focus moves to `first`, and the covered controls take no focus, so Tab never lands
// on a button the user cannot see. When the frame is hidden, they take focus again and the
// focus goes back to `opener`.
void keepFocusInHelpFrame(QWidget* frame, QWidget* opener, QWidget* first);

} // namespace darvel::shell

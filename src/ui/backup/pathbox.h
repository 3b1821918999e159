#pragma once

#include <QLineEdit>

namespace darvel::backup {

// A box for a file path, read as written: left to right whatever the window's direction.
// A path longer than the box is shown, while the box is not being edited, with its start
// cut off behind "…" so that the file name and its folder stay in sight; the whole path is
// the box's tooltip.
class PathBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit PathBox(QWidget* parent = nullptr);

    // What the box shows while it is not being edited.
    QString shownText() const;
    // What the box shows while it is not edited: shownText() with every folder or file name that
    // holds a Persian letter isolated in its own direction.
    QString paintedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
    void pathChanged(const QString& path);
};

} // namespace darvel::backup

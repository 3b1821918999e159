#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace darvel::logotool {

// The logo tool's one window: choose a picture, see it, store its bytes as the logo.
class Frmpicture final : public QWidget {
    Q_OBJECT
public:
    explicit Frmpicture(QWidget* parent = nullptr);

    static QString filter(); // the choose dialog's filter
    QString chosenFile() const { return m_file; }
    bool showsPicture() const;

    void choose();
    void store();

private:
    void showChosen();

    QLabel* m_image = nullptr;
    QString m_file;
};

// Opens the logo database of the data folder and shows the window; false with a reason
// when the database cannot be used.
bool startLogoTool(QString* error);

} // namespace darvel::logotool

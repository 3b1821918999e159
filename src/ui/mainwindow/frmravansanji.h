#pragma once

#include <QDialog>

namespace darvel::mainwindow {

// The introduction of the questionnaire: how it is given and scored, the band table and
// a note on its reliability. It reads and writes no subject data.
class Frmravansanji final : public QDialog {
    Q_OBJECT
public:
    explicit Frmravansanji(QWidget* parent = nullptr);
};

} // namespace darvel::mainwindow

#pragma once

#include "tableview.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace darvel::scoring {

// The scoring window: totals a subject's answers, interprets and stores the result, and
// prints the two reports. Closing it brings back a new main window.
class FrmkLID final : public QWidget {
    Q_OBJECT
public:
    explicit FrmkLID(QWidget* parent = nullptr);

    void selectSubject();
    void printSelected();
    void printAll();
    // The progress window of the selected subject.
    void showProgress();
    // The logo to print: the first row of the logo table when the flag is set and its bytes
    // make a picture, otherwise none.
    QImage logo() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showDetails();
    void showAnswers();

    std::unique_ptr<store::TableView> m_themeView, m_answersView, m_detailsView, m_flagView, m_logoView;
    // The selected subject's row: the result is stored in it and the sheet printed from it.
    std::unique_ptr<store::TableView> m_resultView;
    QFrame* m_details = nullptr;
    QLineEdit* m_answers[13] = {};
    QLineEdit* m_total = nullptr;
    QLabel* m_sentence = nullptr;
    QLabel* m_attention = nullptr;
    QLineEdit* m_selected = nullptr;
    QPushButton* m_printSelected = nullptr;
    QFrame* m_help = nullptr;
};

} // namespace darvel::scoring

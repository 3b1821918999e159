#pragma once

#include "tableview.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace darvel::mainwindow {
class Frm1;
}

namespace darvel::questionnaire {

// The test window: the subject answers items A to M, one at a time.
class FrmTest final : public QDialog {
    Q_OBJECT
public:
    explicit FrmTest(QWidget* parent = nullptr);

    store::TableView& answerView() { return *m_answerView; }
    store::TableView& subjectView() { return *m_subjectView; }
    // Fills the details frame from the subject view's current row.
    void showDetails();
    static bool shownAsDigits(const QString& field);
    // The state of a later opening: instructions, start, details, an empty heading, item "0".
    void prepareForNext();
    QString answerField() const { return m_field; }
    // The item shown, 1 to 13; 0 when none is. The box Text6 shows it and takes it typed.
    int item() const { return m_item; }

    // While the subject answers with a clinic password set: the window fills the screen,
    // and leaving it other than by save-and-exit asks for the password.
    void enterLockedMode();
    bool isLocked() const { return m_locked; }
    bool leftWithPassword() const { return m_leftWithPassword; }

    // The main window's run-test command.
    static void runTest(mainwindow::Frm1* main);
    static FrmTest* instance();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void itemTyped(const QString& text);
    void showItem(int n);
    void showStoredAnswer();
    void pick(int position);
    bool savePoint();
    static QString notSavedYet(const QString& why);
    void saveAndExit();
    bool correctionsComplete();
    void setItem(int n);
    bool mayLeave();
    QWidget* answerEntry() const;
    void focusAnswer();

    std::unique_ptr<store::TableView> m_themeView;
    std::unique_ptr<store::TableView> m_answerView;
    std::unique_ptr<store::TableView> m_subjectView;
    QLabel* m_title = nullptr;
    QLabel* m_instructions = nullptr;
    QLabel* m_heading = nullptr;
    QPushButton* m_start = nullptr;
    QFrame* m_details = nullptr;
    QGroupBox* m_itemFrame = nullptr;
    QLineEdit* m_itemNumber = nullptr;
    QRadioButton* m_options[4] = {};
    QButtonGroup* m_group = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_saveExit = nullptr;
    QString m_field;
    int m_item = 1;
    QWidget* m_stage = nullptr; // the window's controls, centred on the screen in locked mode
    bool m_locked = false;
    bool m_leftWithPassword = false;
};

} // namespace darvel::questionnaire

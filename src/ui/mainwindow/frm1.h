#pragma once

#include "tableview.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace darvel::mainwindow {

class Frm1;

// What the other subsystems add to the main window. Every main window that is created
// calls build once, so each subsystem fills its panels and wires its commands anew.
struct MainWindowHooks {
    std::function<void(Frm1*)> build;
    std::function<void(Frm1*)> runTest;     // Command2, after its guard
    std::function<QWidget*(Frm1*)> scoring; // Command3: the window shown before the main window closes
    std::function<void(Frm1*)> subjectList; // Command4, after the guard and ClosePanels
    std::function<void(Frm1*)> settings;    // Command9, after ClosePanels, before Frame8 is shown
    std::function<void(Frm1*)> update;      // Command17
    // The exit confirmation, shown once the main window has handed over; returns it so
    // the main window can place it. Without one, leaving the main window ends the program.
    std::function<QWidget*()> exitWindow;
};

// The main window: title and version, the menu column, hints, links and the five panels.
class Frm1 final : public QWidget {
    Q_OBJECT
public:
    explicit Frm1(QWidget* parent = nullptr);
    ~Frm1() override;

    static void setHooks(MainWindowHooks hooks);
    static const MainWindowHooks& hooks();

    store::TableView& themeView() { return *m_themeView; }
    store::TableView& subjectView() { return *m_subjectView; }
    store::TableView& answerView() { return *m_answerView; }

    // Why the window is closing: to make way for another window (quiet) or because the
    // user is leaving the program (confirm: the exit window takes over).
    enum class CloseMode { Quiet, Confirm };
    Q_ENUM(CloseMode)
    CloseMode closeMode() const { return m_closeMode; }
    // Also shown in the hidden box Text3 as "1" (quiet) or "2" (confirm).
    void setCloseMode(CloseMode mode);
    // Hides the five panels, drops a registration row that was not saved, enables Command1.
    void ClosePanels();
    QFrame* panel(const QString& name) const;
    QPushButton* command(const QString& name) const;

    static QString versionText();     // "2.3"
    static QString titleAndVersion(); // "Darvel 2.3"

signals:
    void panelsClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenu();
    void buildLinks();
    void load();
    bool guarded() const;
    void startCalculator();
    void exitCommand();
    QWidget* handOver(int left, int top);

    std::unique_ptr<store::TableView> m_themeView;
    std::unique_ptr<store::TableView> m_subjectView;
    std::unique_ptr<store::TableView> m_answerView;
    QLabel* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QFrame* m_menu = nullptr;
    QLineEdit* m_themeBox = nullptr;
    QLineEdit* m_closeModeBox = nullptr;
    CloseMode m_closeMode = CloseMode::Quiet;
    bool m_handedOver = false;
};

// Creates and shows a new main window, running its whole load step.
Frm1* showMainWindow();
// What the main window's first paint waits for and needs nothing of the data folder: its
// decoration, and the application font with the look-ups its first text makes (fontstart.h).
// They are begun on other threads while the start opens the data folder and the databases,
// and taken by the main window. The object waits for them when it goes, so that none outlives
// the application object.
class MainWindowPreparation final {
public:
    MainWindowPreparation();
    ~MainWindowPreparation();
    MainWindowPreparation(const MainWindowPreparation&) = delete;
    MainWindowPreparation& operator=(const MainWindowPreparation&) = delete;
};

} // namespace darvel::mainwindow

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A real X server (Xvfb, on a display it chooses itself) and a real window manager (openbox,
// with the configuration Debian ships) for the tests whose point is the window manager. Started
// before the application object, so that the program's windows meet it as they meet a desktop;
// both end with the test, also when the test dies.
class Desktop {
public:
    // The programs the tests drive the desktop with, and those that make it.
    static QStringList missingTools();
    bool start(QString* error);
    ~Desktop();
    QByteArray display() const { return m_display; }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QByteArray m_display;
    QByteArray m_configHome;
};

// A desktop tool's standard output, with the exit code (-1 when it could not run).
QByteArray runTool(const QStringList& command, int* code = nullptr);

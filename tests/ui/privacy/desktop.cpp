/*
 * Runs a private desktop out of child processes and calls command-line tools on it. start launches
 * Xvfb, reads the display number from a pipe and exports DISPLAY before it launches openbox, which
 * needs it to connect. It then polls the root window until a window manager has announced itself.
 * The destructor ends both children, also after a start that failed halfway.
 */
#include "desktop.h"

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a program that dies with this process; its output goes nowhere.
pid_t spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    // Taken before the fork: if the parent dies before prctl takes effect, the death signal never
    // comes, and the changed getppid tells the child to quit.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Inherited descriptors would keep the parent's files and pipes open in the child; only the
    // pipe end that the server writes to is spared.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
    // from the parent.
    _exit(127);
}

// A command's output before any application object exists.
std::string output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

void end(pid_t pid)
{
    // kill with -1 would signal every process the user may signal, and 0 the whole process group,
    // so an unstarted child must stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Allows 50 x 20 ms, about one second, for an orderly end before SIGKILL; waitpid also reaps
    // the child, so no zombie stays.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

QStringList Desktop::missingTools()
{
    QStringList missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xmessage", "wmctrl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    return missing;
}

bool Desktop::start(QString* error)
{
    // The server tells the display it chose on a pipe: no display number is assumed free.
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    m_server = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
        fds[1]);
    // With this copy open, the read below would never see the end of the pipe if Xvfb quit without
    // writing.
    close(fds[1]);
    std::string number;
    char c;
    // Reads up to the newline: "5\n" becomes display ":5". An early end of the pipe leaves the
    // number empty, which counts as failure.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    m_display = QByteArray(":") + QByteArray::fromStdString(number);
    setenv("DISPLAY", m_display.constData(), 1);

    // Debian's own openbox configuration, whatever the user running the tests has set up.
    char configHome[] = "/tmp/darvel-openbox-XXXXXX";
    if (mkdtemp(configHome))
        m_configHome = configHome;
    setenv("XDG_CONFIG_HOME", configHome, 1);
    m_windowManager = spawn({"openbox", "--sm-disable"});
    // Up to 250 pauses of 20 ms, about five seconds plus the time xprop takes; the property
    // appears once a window manager runs.
    for (int i = 0; i < 250; ++i) {
        if (output("xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = QStringLiteral("openbox did not come up on %1").arg(QString::fromLatin1(m_display));
    return false;
}

Desktop::~Desktop()
{
    // The window manager is a client of the server, so it goes first.
    end(m_windowManager);
    end(m_server);
    if (!m_configHome.isEmpty())
        rmdir(m_configHome.constData());
}

QByteArray runTool(const QStringList& command, int* code)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    const bool done = p.waitForFinished(10000);
    // A tool that did not start, crashed or ran past ten seconds gives -1, which keeps it apart
    // from a tool's own exit code.
    if (code)
        *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

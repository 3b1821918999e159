// The restore as a clinician meets it, beside what the disk costs anyway:
// restore_bench [MB] [folder] [rounds]
//
// A data folder with a database of about MB megabytes (generated subjects, answers and
// scorings) and a backup of it. Each round restores the backup through the backup window,
// from the click on REASTOR (the question answered) until the window's message, and, in
// turn, the same work done by hand from outside the program: PRAGMA integrity_check of the
// backup in a process of its own, cp of it beside the database, sync of the copy. Every
// paint of the window is counted while the restore runs, and the longest time the window's
// thread went without running its events. Medians of the rounds; the load average of the
// machine before and after.
#include "database.h"
#include "frmbackup.h"
#include "itembank.h"
#include "seed.h"
#include "ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace darvel;

namespace {

QString loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QStringLiteral("?");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The anchor's check, in a process of its own: restore_bench --check FILE.
int check(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
    db.setDatabaseName(file);
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    QSqlQuery q(db);
    const bool ok = db.open() && q.exec("PRAGMA integrity_check") && q.next() && q.value(0).toString() == "ok";
    return ok ? 0 : 1;
}

// Every paint of the window, and the longest wait between two turns of its thread's events.
class Watch final : public QObject {
public:
    explicit Watch(QWidget* window) : m_window(window)
    {
        qApp->installEventFilter(this);
        m_beat.setInterval(5);
        connect(&m_beat, &QTimer::timeout, this, [this] { turn(); });
    }
    void start()
    {
        paints = 0;
        longestGap = 0;
        m_since.start();
        m_beat.start();
    }
    void stop()
    {
        turn();
        m_beat.stop();
    }
    int paints = 0;
    qint64 longestGap = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window && m_beat.isActive())
            ++paints;
        return false;
    }

private:
    void turn() { longestGap = std::max(longestGap, m_since.restart()); }
    QWidget* m_window;
    QTimer m_beat;
    QElapsedTimer m_since;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--check") {
        QCoreApplication app(argc, argv);
        return check(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    const QString loadBefore = loadAverage();

    // How large a generated subject is, with its answers, scorings and indexes, today: a
    // sample first, then as many as the size asks for.
    auto seedFolder = [](const QString& folder, int subjects, QString* error) {
        QDir::setCurrent(folder);
        for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
            if (!store::openDatabase(db, folder, error, itembank::qusRows()))
                return false;
        return seedSubjects(subjects, error);
    };
    QString error;
    QTemporaryDir sample(QDir(root).filePath("restore-bench-sample-XXXXXX"));
    const int sampled = 20000;
    if (!seedFolder(sample.path(), sampled, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    store::closeAll();
    const double perSubject = double(QFileInfo(store::filePath(store::Db::Main, sample.path())).size()) / sampled;
    QTemporaryDir dir(QDir(root).filePath("restore-bench-XXXXXX"));
    const int subjects = int(megabytes * 1e6 / perSubject);
    QElapsedTimer seeding;
    seeding.start();
    if (!seedFolder(dir.path(), subjects, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString database = store::filePath(store::Db::Main, dir.path());
    const QString backup = dir.filePath("Back/b.mdbB");
    QDir().mkpath(dir.filePath("Back"));
    store::closeDatabase(store::Db::Main);
    QFile::copy(database, backup);
    store::openDatabase(store::Db::Main, dir.path(), &error);
    std::printf("database: %d subjects, %.0f MB, seeded in %.0f s, in %s\n", subjects, QFileInfo(database).size() / 1e6,
                seeding.elapsed() / 1e3, qPrintable(dir.path()));

    shell::testing::setScripted(true);
    shell::testing::setRecording(true);
    shell::testing::setEndProgramHandler([] {});
    backup::Frmbackup window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed\n");
    Watch watch(&window);
    const QString copy = dir.filePath("DBDarvel/anchor-copy");

    auto anchor = [&]() -> double {
        QProcess::execute("sync", {});
        QElapsedTimer t;
        t.start();
        const bool ok = QProcess::execute(QCoreApplication::applicationFilePath(), {"--check", backup}) == 0
                        && QProcess::execute("cp", {backup, copy}) == 0 && QProcess::execute("sync", {copy}) == 0;
        const double s = t.nsecsElapsed() / 1e9;
        QFile::remove(copy);
        return ok ? s : -1;
    };
    auto ours = [&]() -> double {
        QProcess::execute("sync", {});
        shell::testing::clear();
        shell::testing::queueAnswer(true);
        window.findChild<QLineEdit*>("Text2")->setText(backup);
        watch.start();
        QElapsedTimer t;
        t.start();
        window.findChild<QPushButton*>("VisualButtonEx3")->click();
        const double s = t.nsecsElapsed() / 1e9;
        watch.stop();
        const QStringList shown = shell::testing::shownTexts();
        return shown.value(shown.size() - 1) == QStringLiteral("بازيابي اطلاعات انجام شد") ? s : -1;
    };

    // Once each first, so that both start from the same pages in memory.
    anchor();
    ours();
    std::vector<double> anchorRuns, ourRuns, paintRates, gaps;
    std::vector<int> paintCounts;
    for (int round = 0; round < rounds; ++round) {
        const double a = anchor();
        const double o = ours();
        if (a < 0 || o < 0) {
            std::fprintf(stderr, "round %d failed: %s\n", round, qPrintable(shell::testing::shownTexts().join(" / ")));
            return 1;
        }
        anchorRuns.push_back(a);
        ourRuns.push_back(o);
        paintCounts.push_back(watch.paints);
        paintRates.push_back(watch.paints / o);
        gaps.push_back(double(watch.longestGap));
        std::printf("round %d: restore %.2f s (%d paints, longest wait for events %lld ms), "
                    "integrity_check + cp + sync %.2f s\n",
                    round + 1, o, watch.paints, watch.longestGap, a);
        std::fflush(stdout);
    }
    const double a = median(anchorRuns), o = median(ourRuns);
    std::printf("restore through the window: %.2f s; integrity_check + cp + sync: %.2f s; ratio %.2f (goal at most "
                "1.1), median of %d alternating rounds\n",
                o, a, o / a, rounds);
    std::printf("the window while restoring: %.0f paints a second, longest wait for its events %.0f ms (median)\n",
                median(paintRates), median(gaps));
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    store::closeAll();
    return 0;
}

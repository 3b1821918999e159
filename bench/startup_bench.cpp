// Start-up of Darvel against a bare Qt Widgets window, from exec until the first window has
// painted:  startup_bench [seeded data folder] [rounds=7]
// Each round starts the bare window, then Darvel on an empty data folder, then (when given)
// Darvel on the seeded folder; the medians and ratios are printed.
#include "paintwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>

namespace {

qint64 monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from starting the program to its first window painted; -1 when it failed.
double startOnce(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicNow();
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.indexOf("painted ");
    if (at < 0)
        return -1;
    return (out.mid(at + 8).trimmed().split('\n').value(0).toLongLong() - started) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString seeded = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QString();
    const int rounds = argc > 2 ? atoi(argv[2]) : 7;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString bare = dir + QStringLiteral("/startup_probe_bare");
    const QString darvel = dir + QStringLiteral("/startup_probe_darvel");
    QTemporaryDir empty;
    // The first start creates the databases; the rounds then start on a folder without subjects.
    startOnce(darvel, {QStringLiteral("--data"), empty.path()});

    QVector<double> bareRuns, emptyRuns, seededRuns;
    for (int round = 0; round < rounds; ++round) {
        bareRuns << startOnce(bare, {});
        emptyRuns << startOnce(darvel, {QStringLiteral("--data"), empty.path()});
        if (!seeded.isEmpty())
            seededRuns << startOnce(darvel, {QStringLiteral("--data"), seeded});
    }
    const double b = bench::median(bareRuns);
    std::printf("%-52s %10s %8s\n", "start-up, exec to the first window painted", "median ms", "ratio");
    std::printf("%-52s %10.1f %8.2f\n", "bare Qt Widgets window (QApplication + QLabel)", b, 1.0);
    std::printf("%-52s %10.1f %8.2f\n", "Darvel, data folder without subjects", bench::median(emptyRuns),
                bench::median(emptyRuns) / b);
    if (!seeded.isEmpty())
        std::printf("%-52s %10.1f %8.2f   (%s)\n", "Darvel, seeded data folder", bench::median(seededRuns),
                    bench::median(seededRuns) / b, qPrintable(seeded));
    std::printf("rounds: %d, alternating; platform %s\n", rounds, qgetenv("QT_QPA_PLATFORM").constData());
    return 0;
}

// Backup copy throughput against cp, and its memory use: backup_bench [MB] [folder]
#include "datacopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// ru_maxrss is the highest resident size the process has reached, in kilobytes on Linux. It does
// not fall when memory is freed, so the order of the calls in main matters. RUSAGE_SELF leaves out
// the cp and sync child processes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeFile(const QString& path, qint64 megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 7));
    for (qint64 i = 0; i < megabytes; ++i) {
        // The first byte takes the block's number modulo 256, so neighbouring megabytes differ:
        // block 1 starts with 1, block 256 with 0 again.
        block[0] = char(i);
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

double seconds(const std::function<bool()>& run, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = run();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    QTemporaryDir dir(argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).filePath("backup-bench-XXXXXX")
                               : QDir::temp().filePath("backup-bench-XXXXXX"));
    const QString small = dir.filePath("small.mdb"), source = dir.filePath("DBDarvel.mdb");
    if (!makeFile(small, 20) || !makeFile(source, megabytes)) {
        std::fprintf(stderr, "cannot write test files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const darvel::datacopy::Between between = darvel::datacopy::windowEvents();
    bool ok = false;
    QString error;
    // The small copy has to come before the large one: its peak is the baseline. A copy that held
    // the whole file in memory would push the second figure up by about the file's size.
    darvel::datacopy::copyDataFile(small, dir.filePath("small.mdbB"), between, &error);
    const long afterSmall = peakKilobytes();

    QProcess::execute("sync", {});
    // Each way runs five times, alternating, each after a sync, so that neither pays for
    // the other's pages still on their way to the disk; the median counts.
    std::vector<double> oursRuns, cpRuns;
    for (int round = 0; round < 5; ++round) {
        QProcess::execute("sync", {});
        // cp can return while its data is still in the page cache, so the sync of the target file
        // is timed with it; a failure of either command ends the benchmark.
        const double c = seconds(
            [&] {
                return QProcess::execute("cp", {source, dir.filePath("b.mdbB")}) == 0
                       && QProcess::execute("sync", {dir.filePath("b.mdbB")}) == 0;
            },
            &ok);
        if (!ok) {
            std::fprintf(stderr, "cp failed\n");
            return 1;
        }
        cpRuns.push_back(c);
        QProcess::execute("sync", {});
        const double o = seconds(
            [&] { return darvel::datacopy::copyDataFile(source, dir.filePath("a.mdbB"), between, &error); }, &ok);
        if (!ok) {
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(error));
            return 1;
        }
        oursRuns.push_back(o);
    }
    // Takes its list by value, so sorting leaves the caller's order alone. It needs at least one
    // entry; with five, index 5 / 2 = 2 is the third smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(oursRuns), cp = median(cpRuns);
    const long afterLarge = peakKilobytes();
    const double mb = double(megabytes);
    std::printf("file: %lld MB in %s\n", megabytes, qPrintable(dir.path()));
    std::printf(
        "backup copy (4048-byte steps in 1 MB reads and writes, events paced between, flushed to disk): %.2f s, %.0f MB/s\n",
        ours, mb / ours);
    std::printf("cp + sync of the same file: %.2f s, %.0f MB/s\n", cp, mb / cp);
    // Times are inverse to throughput, hence cp over ours: 2.0 s for cp and 2.5 s for the backup
    // copy give 0.80.
    std::printf("throughput ratio to cp + sync (median of 5, alternating): %.2f (goal at least 0.9)\n", cp / ours);
    std::printf("peak memory: %ld KB after a 20 MB copy, %ld KB after the %lld MB copy\n", afterSmall, afterLarge,
                megabytes);
    return 0;
}

// Export of N subjects to CSV, Excel and SPSS against SQLite alone reading the same rows:
// export_bench [N] [folder]. Each figure is measured in a child process of its own, so that
// its peak memory is its own; runs alternate anchor and format, median of three.
#include "database.h"
#include "exporter.h"
#include "seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace darvel;

namespace {

// Linux gives ru_maxrss in kilobytes as the highest resident size since the process started. It
// never falls, so it also covers what was held before the timed part began.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The rows an export of every subject reads, read and converted to text, written nowhere.
bool readAlone()
{
    QStringList items;
    // The item columns are named by bare numbers, so they need the quotes: a."1" is a column,
    // while a.1 would not parse.
    for (int i = 1; i <= 13; ++i)
        items << QStringLiteral("a.\"%1\"").arg(i);
    QSqlQuery q(store::database(store::Db::Main));
    // Forward only, so that the query need not cache the rows it has passed; such a cache would
    // count in the peak memory.
    q.setForwardOnly(true);
    // The subquery carries rowid out as rid, which keeps the subjects in table order. The left
    // join keeps a subject without answers, and the Flag is that of the subject's last History row
    // by rowid.
    if (!q.exec(QStringLiteral(
                    "SELECT s.Code, s.FName, s.LName, s.Sen, s.Jens, s.Taahol, s.Tahsil, s.Date, s.Time, "
                    "s.\"Group\", %1, s.Kol, s.comment, (SELECT f.Flag FROM History f WHERE f.Code = s.Code "
                    "ORDER BY f.rowid DESC LIMIT 1) FROM (SELECT rowid AS rid, * FROM IDE) AS s LEFT JOIN Answer a ON "
                    "a.Code = s.Code ORDER BY s.rid")
                    .arg(items.join(", "))))
        return false;
    qint64 chars = 0;
    // The 26 columns are ten from s up to "Group", the thirteen items, then Kol, comment and Flag.
    // The bound must change with the select list.
    while (q.next())
        for (int c = 0; c < 26; ++c)
            chars += q.value(c).toString().size();
    // A table without rows yields no characters and so counts as a failed run.
    return chars > 0;
}

// Child: measure one run and print "seconds peak-KB".
int child(const QString& folder, const QString& what)
{
    // Opening comes before the clock starts, so it is left out of the seconds but not out of the
    // peak memory.
    if (!store::openDatabase(store::Db::Main, folder, nullptr))
        return 1;
    QElapsedTimer t;
    t.start();
    bool ok = false;
    // Any word but "sqlite" becomes a file extension: "csv" writes export.csv in the folder.
    if (what == QLatin1String("sqlite"))
        ok = readAlone();
    else
        ok = exports::exportToFile(QDir(folder).filePath(QStringLiteral("export.") + what), {});
    const double s = t.nsecsElapsed() / 1e9;
    // The parent splits this line at its single space, so it must stay two fields. It is printed
    // after a failure too; the exit code tells the parent.
    std::printf("%.3f %ld\n", s, peakKilobytes());
    return ok ? 0 : 1;
}

bool seed(const QString& folder, int n)
{
    if (!store::openDatabase(store::Db::Main, folder, nullptr) || !seedSubjects(n, nullptr))
        return false;
    // Every subject scored once, a tenth of them flagged.
    QSqlQuery q(store::database(store::Db::Main));
    // These History rows come after those written by seedSubjects, so a lookup by highest rowid
    // finds them. Code 20 gives 20 % 10 = 0 and flag 1, code 21 gives flag 0.
    const bool ok = q.exec("UPDATE IDE SET Kol = '12', comment = 'افسردگي متوسط(كمتر از شديد) وجود دارد'")
                    && q.exec("INSERT INTO History (Code, Moment, SolarDate, SolarTime, \"1\", \"2\", \"3\", \"4\", "
                              "\"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"11\", \"12\", \"13\", Total, Band, Flag) "
                              "SELECT a.Code, '2026-12-18T10:00:00+03:30', '1405/09/27', '10:00:00', a.\"1\", a.\"2\", "
                              "a.\"3\", a.\"4\", a.\"5\", a.\"6\", a.\"7\", a.\"8\", a.\"9\", a.\"10\", a.\"11\", "
                              "a.\"12\", a.\"13\", 12, 'افسردگي متوسط(كمتر از شديد) وجود دارد', "
                              "CAST(a.Code AS INTEGER) % 10 = 0 FROM Answer a");
    store::closeAll();
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Tested before N is read, or "--child" would be parsed as a number.
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(argv[2], argv[3]);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString(argv[2]) : tmp.path();
    QElapsedTimer seeding;
    seeding.start();
    // A database already in the folder is used as it is; N is then only printed.
    if (!QFile::exists(store::filePath(store::Db::Main, folder)) && !seed(folder, n)) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    std::printf("%d subjects (seeded in %.1f s)\n", n, seeding.elapsed() / 1000.0);

    // Runs this same program as a child, for at most ten minutes. Both results are set even on
    // failure, so the caller must test the return value first.
    auto measure = [&](const QString& what, double* seconds, long* kb) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--child", folder, what});
        p.waitForFinished(600000);
        // "0.532 48212" becomes 0.532 seconds and 48212 KB. Empty output splits into one part,
        // which the size test rejects.
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        *seconds = parts.value(0).toDouble();
        *kb = parts.value(1).toLong();
        return p.exitCode() == 0 && parts.size() == 2;
    };
    // Sorts its own copy: 1.9, 1.2, 1.4 gives 1.4. The list must not be empty.
    auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    std::printf("%-6s %10s %10s %8s %12s %10s\n", "format", "export s", "sqlite s", "ratio", "peak MB", "sqlite MB");
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("sav")}) {
        QVector<double> times, anchors;
        long peak = 0, anchorPeak = 0;
        for (int round = 0; round < 3; ++round) {
            double s = 0;
            long kb = 0;
            if (!measure(QStringLiteral("sqlite"), &s, &kb))
                return 1;
            anchors << s;
            anchorPeak = std::max(anchorPeak, kb);
            if (!measure(format, &s, &kb)) {
                std::fprintf(stderr, "%s export failed\n", qPrintable(format));
                return 1;
            }
            times << s;
            // Memory keeps the worst round, while the times take the median.
            peak = std::max(peak, kb);
        }
        const double t = median(times), a = median(anchors);
        // An export of 3.0 s against 0.5 s prints a ratio of 6.0. The file size is that of the
        // file left by the last round.
        std::printf("%-6s %10.2f %10.2f %8.1f %12.1f %10.1f   (%s: %.1f MB)\n", qPrintable(format), t, a, t / a,
                    peak / 1024.0, anchorPeak / 1024.0, qPrintable(format),
                    QFileInfo(QDir(folder).filePath("export." + format)).size() / 1048576.0);
    }
    return 0;
}

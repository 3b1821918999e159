#include "tablereport.h"
#include "pdftext.h"

#include "privatefile.h"
#include "report.h"

#include <QAtomicInteger>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace darvel::score {

namespace {

// A read-only connection of the calling thread, removed when it goes out of scope.
class ReadConnection final {
public:
    ReadConnection(const QString& path, const QString& server)
    {
        static QAtomicInteger<int> serial;
        m_name = QStringLiteral("darvel-report-%1").arg(serial.fetchAndAddRelaxed(1));
        if (!server.isEmpty()) {
            // The server the main records are on, with the settings of the program's own connection.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(server, m_name);
            db.open();
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~ReadConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

JobResult paintSubjectTable(const TableJob& job, QPagedPaintDevice* device, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    ReadConnection connection(job.databasePath, job.serverConnection);
    QSqlDatabase db = connection.db();
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return JobResult::Failed;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    int total = 0;
    if (q.exec(QStringLiteral("SELECT count(*) FROM IDE")) && q.next())
        total = q.value(0).toInt();
    // The group index delivers the rows in print order: by group, then as stored.
    // The server spells the names in lower case; "Group" is a keyword, so it is quoted.
    const QString group =
        db.driver()->dbmsType() == QSqlDriver::PostgreSQL ? QStringLiteral("\"group\"") : QStringLiteral("\"Group\"");
    // The ninth value marks a subject whose newest scoring needs the clinician's attention.
    if (!q.exec(
            QStringLiteral("SELECT Code, %1, Sen, Jens, Taahol, Tahsil, Kol, comment, (SELECT f.Flag FROM History f "
                           "WHERE f.Code = IDE.Code ORDER BY f.rowid DESC LIMIT 1) FROM IDE ORDER BY %1, rowid")
                .arg(group))) {
        *error = q.lastError().text();
        return JobResult::Failed;
    }

    SubjectTableLayout layout(job.heading.clinicName, job.heading.address, job.heading.logo);
    ReportPainter painter(device, layout.width(), layout.height());
    if (!painter.isActive()) {
        *error = QStringLiteral("چاپگر یا فایل برای کشیدن برگه‌ها باز نشد.");
        return JobResult::Failed;
    }
    int pageNumber = 0;
    bool painted = false;
    auto take = [&](const QVector<ReportItem>& page) {
        ++pageNumber;
        if (pageNumber == job.imagePage && job.firstPage) {
            const int w = job.firstPageWidth;
            QImage image(w, w * layout.height() / layout.width(), QImage::Format_RGB32);
            image.fill(Qt::white);
            ReportPainter preview(&image, layout.width(), layout.height());
            preview.paintPage(page);
            preview.end();
            job.firstPage(image);
        }
        if ((job.fromPage <= 0 || pageNumber >= job.fromPage) && (job.toPage <= 0 || pageNumber <= job.toPage)) {
            painter.paintPage(page);
            painted = true;
        }
    };
    QVector<ReportItem> page;
    QStringList row;
    int done = 0;
    while (q.next()) {
        row.clear();
        for (int c = 0; c < 8; ++c)
            row << q.value(c).toString();
        row << (q.value(8).toInt() == 1 ? QStringLiteral("1") : QString());
        if (layout.addRow(row, &page))
            take(page);
        ++done;
        if (job.progress && !job.progress(done, qMax(total, done))) {
            painter.end();
            return JobResult::Cancelled;
        }
        if (job.toPage > 0 && pageNumber >= job.toPage)
            break;
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        painter.end();
        return JobResult::Failed;
    }
    if (job.toPage <= 0 || pageNumber < job.toPage)
        for (const QVector<ReportItem>& last : layout.finish())
            take(last);
    if (!painted) // a page range past the end: the device still gets one whole page
        painter.paintPage({});
    painter.end();
    return JobResult::Done;
}

JobResult writeSubjectTablePdf(const TableJob& job, QIODevice* device, QString* error)
{
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    JobResult result;
    {
        QPdfWriter writer(&written);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(subjectTableTitle());
        writer.setCreator(QStringLiteral("Darvel"));
        result = paintSubjectTable(job, &writer, error);
    }
    if (result != JobResult::Done)
        return result;
    if (!writeWithPlainLetters(written.data(), device)) {
        if (error)
            *error = device->errorString();
        return JobResult::Failed;
    }
    return result;
}

JobResult saveSubjectTablePdf(const TableJob& job, const QString& path, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !base::makeOwnerOnly(file)) {
        *error = file.errorString();
        file.cancelWriting();
        return JobResult::Failed;
    }
    const JobResult result = writeSubjectTablePdf(job, &file, error);
    if (result != JobResult::Done) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return JobResult::Failed;
    }
    return JobResult::Done;
}

} // namespace darvel::score

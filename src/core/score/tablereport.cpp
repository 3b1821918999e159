#include "tablereport.h"

#include "pdfmerge.h"
#include "privatefile.h"
#include "report.h"
#include "workfolder.h"

#include <QAtomicInteger>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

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

namespace {

// Reads every subject in print order and lays the table out a page at a time: begin gets the
// layout's size before the first page, take each page with its number (from 1) as soon as it
// is full. Returns Cancelled when take or the job's progress said to stop.
struct PageSink {
    std::function<bool(int width, int height)> begin;
    std::function<bool(int number, QVector<ReportItem>& page)> take;
};

JobResult layOutSubjectTable(const TableJob& job, const PageSink& sink, QString* error)
{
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
    if (!sink.begin(layout.width(), layout.height())) {
        *error = QStringLiteral("the printer or file could not be opened for painting");
        return JobResult::Failed;
    }
    int pageNumber = 0;
    auto give = [&](QVector<ReportItem>& page) {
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
        return sink.take(pageNumber, page);
    };
    QVector<ReportItem> page;
    QStringList row;
    int done = 0;
    while (q.next()) {
        row.clear();
        for (int c = 0; c < 8; ++c)
            row << q.value(c).toString();
        row << (q.value(8).toInt() == 1 ? QStringLiteral("1") : QString());
        if (layout.addRow(row, &page) && !give(page))
            return JobResult::Cancelled;
        ++done;
        if (job.progress && !job.progress(done, qMax(total, done)))
            return JobResult::Cancelled;
        if (job.toPage > 0 && pageNumber >= job.toPage)
            break;
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return JobResult::Failed;
    }
    if (job.toPage <= 0 || pageNumber < job.toPage)
        for (QVector<ReportItem>& last : layout.finish())
            if (!give(last))
                return JobResult::Cancelled;
    return JobResult::Done;
}

bool inRange(const TableJob& job, int pageNumber)
{
    return (job.fromPage <= 0 || pageNumber >= job.fromPage) && (job.toPage <= 0 || pageNumber <= job.toPage);
}

// Pages on their way from the reader to one painter: a few at most, so that memory stays
// that of a few pages however long the table. Each side is woken only when it waits and the
// other has a few pages (or room) for it: waking a thread for every page cost more than
// laying the page out. A painted page comes back to the reader to be freed there: memory
// freed on another thread than the one that took it makes the threads wait for each other
// in the allocator.
class PageQueue final {
public:
    // Waits while the queue is full; false once the work has been stopped.
    bool push(QVector<ReportItem>&& page)
    {
        std::deque<QVector<ReportItem>> painted;
        std::unique_lock lock(m_mutex);
        painted.swap(m_painted);
        if (m_pages.size() >= Capacity && !m_stopped) {
            m_producerWaits = true;
            m_notFull.wait(lock, [this] { return m_pages.size() <= Capacity / 2 || m_stopped; });
            m_producerWaits = false;
        }
        if (m_stopped)
            return false;
        m_pages.push_back(std::move(page));
        if (m_consumerWaits && m_pages.size() >= Batch)
            m_notEmpty.notify_one();
        return true;
    }
    // Waits for the next page; false when none will come.
    bool pop(QVector<ReportItem>* page)
    {
        std::unique_lock lock(m_mutex);
        if (m_pages.empty() && !m_closed && !m_stopped) {
            m_consumerWaits = true;
            m_notEmpty.wait(lock, [this] { return m_pages.size() >= Batch || m_closed || m_stopped; });
            m_consumerWaits = false;
        }
        if (m_stopped || m_pages.empty())
            return false;
        *page = std::move(m_pages.front());
        m_pages.pop_front();
        if (m_producerWaits && m_pages.size() <= Capacity / 2)
            m_notFull.notify_one();
        return true;
    }
    // Hands a painted page back, to be freed by the next push.
    void giveBack(QVector<ReportItem>&& page)
    {
        std::lock_guard lock(m_mutex);
        m_painted.push_back(std::move(page));
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

private:
    static constexpr std::size_t Capacity = 8, Batch = 4;
    std::mutex m_mutex;
    std::condition_variable m_notFull, m_notEmpty;
    std::deque<QVector<ReportItem>> m_pages, m_painted;
    bool m_closed = false, m_stopped = false, m_consumerWaits = false, m_producerWaits = false;
};

// One of the PDF files the table is painted into side by side, on a thread of its own.
struct PdfPart {
    QString path;
    PageQueue queue;
    QThread* thread = nullptr;
    QString error; // set by the part's thread before it ends
};

// As many painters as the machine has cores to spare, up to four: beyond that the reading
// and laying out of the rows is what the table waits for.
int painterCount()
{
    return qBound(1, QThread::idealThreadCount() - 1, 4);
}

} // namespace

JobResult paintSubjectTable(const TableJob& job, QPagedPaintDevice* device, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    std::unique_ptr<ReportPainter> painter;
    bool painted = false;
    PageSink sink;
    sink.begin = [&](int width, int height) {
        painter = std::make_unique<ReportPainter>(device, width, height);
        return painter->isActive();
    };
    sink.take = [&](int number, QVector<ReportItem>& page) {
        if (inRange(job, number)) {
            painter->paintPage(page);
            painted = true;
        }
        return true;
    };
    const JobResult result = layOutSubjectTable(job, sink, error);
    if (result == JobResult::Done && !painted) // a page range past the end: the device still gets one whole page
        painter->paintPage({});
    if (painter)
        painter->end();
    return result;
}

// The rows are read and laid out here while up to four threads paint every fourth page each
// into a file of its own; the files are then joined in page order. Qt's PDF writer spends
// most of its time on each page alone (its text, its compression), so pages painted side by
// side make the table that many times sooner, and no part is ever held in memory whole.
JobResult writeSubjectTablePdf(const TableJob& job, QIODevice* device, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    base::WorkFolder work;
    if (!work.isValid()) {
        *error = work.errorString();
        return JobResult::Failed;
    }
    const int painters = painterCount();
    // Every part is there from the start, so a painter that fails can stop them all; each
    // begins when its first page comes.
    std::vector<std::unique_ptr<PdfPart>> parts;
    for (int k = 0; k < painters; ++k) {
        parts.push_back(std::make_unique<PdfPart>());
        parts.back()->path = work.filePath(QStringLiteral("part-%1.pdf").arg(k));
    }
    int started = 0;
    QVector<int> pagePart;
    std::atomic_bool failed{false};
    int width = 0, height = 0;
    auto stopAll = [&] {
        for (const auto& part : parts)
            part->queue.stop();
    };
    auto startPart = [&] {
        PdfPart* p = parts[started++].get();
        p->thread = QThread::create([p, width, height, &failed, &stopAll] {
            QFile file(p->path);
            if (!file.open(QIODevice::WriteOnly) || !base::makeOwnerOnly(file)) {
                p->error = file.errorString();
            } else {
                QPdfWriter writer(&file);
                setUpPage(writer);
                writer.setResolution(300);
                writer.setTitle(subjectTableTitle());
                writer.setCreator(QStringLiteral("Darvel"));
                ReportPainter painter(&writer, width, height);
                QVector<ReportItem> page;
                while (painter.isActive() && file.error() == QFileDevice::NoError && p->queue.pop(&page)) {
                    painter.paintPage(page);
                    p->queue.giveBack(std::move(page));
                    page = {};
                }
                painter.end();
                if (file.error() != QFileDevice::NoError)
                    p->error = file.errorString();
                else if (!file.flush())
                    p->error = file.errorString();
            }
            if (!p->error.isEmpty()) {
                failed = true;
                stopAll();
            }
        });
        p->thread->start();
    };
    PageSink sink;
    sink.begin = [&](int w, int h) {
        width = w;
        height = h;
        return true;
    };
    sink.take = [&](int number, QVector<ReportItem>& page) {
        if (!inRange(job, number))
            return !failed.load();
        const int k = int(pagePart.size()) % painters;
        if (k == started)
            startPart();
        if (!parts[k]->queue.push(std::move(page)))
            return false;
        pagePart << k;
        return !failed.load();
    };
    JobResult result = layOutSubjectTable(job, sink, error);
    if (result == JobResult::Done && pagePart.isEmpty()) { // a page range past the end: still one whole page
        QVector<ReportItem> none;
        startPart();
        if (parts.front()->queue.push(std::move(none)))
            pagePart << 0;
    }
    for (const auto& part : parts) {
        if (result != JobResult::Done)
            part->queue.stop();
        part->queue.close();
    }
    QStringList paths;
    for (const auto& part : parts) {
        if (!part->thread)
            continue;
        part->thread->wait();
        delete part->thread;
        paths << part->path;
        if (!part->error.isEmpty() && result != JobResult::Failed) {
            *error = QStringLiteral("پرونده‌ی موقت گزارش نوشته نشد: %1").arg(part->error);
            result = JobResult::Failed;
        }
    }
    if (result != JobResult::Done)
        return result;
    if (!mergePdfParts(paths, pagePart, device, error))
        return JobResult::Failed;
    return JobResult::Done;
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

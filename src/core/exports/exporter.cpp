/*
 * Exports the selected subjects, or their history entries, as CSV, Excel or SPSS. exportToFile()
 * picks the format from the path and hands a QSaveFile to exportSubjects(), which calls one of
 * three writers. The writers share columnsFor() for the headings and kinds, and forEachRow() for
 * the data, which runs the query of selectSql(); columns and query results are matched by position
 * alone. CSV and Excel are written in one pass, while SPSS reads the rows twice because its header
 * depends on them. Functions return false on failure and pass the reason through the error
 * pointer.
 */
#include "exporter.h"

#include "database.h"
#include "itembank.h"
#include "persiantext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#if DARVEL_WITH_READSTAT
#include <readstat.h>
#endif
#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <map>

namespace darvel::exports {

namespace {

// Decides how a stored value is converted. Age, Item, Total and Flag are read as numbers by
// cellOf(); Sex, Marital and Education stay text in CSV and Excel and become labelled codes in the
// .sav file.
enum class Kind { Text, Age, Item, Total, Flag, Sex, Marital, Education };

struct Column {
    QString name;  // the variable name of the .sav file
    QString label; // the heading, in Persian
    Kind kind;
};

// The order here must be that of the SELECT list in selectSql(), since values.at(i) is read with
// the kind of cols.at(i). The history columns sit between the details and the items in both. A
// column added in one place alone shifts all those after it.
QVector<Column> columnsFor(bool history)
{
    QVector<Column> cols{
        {"Code", QStringLiteral("کد"), Kind::Text},
        {"FName", QStringLiteral("نام"), Kind::Text},
        {"LName", QStringLiteral("نام خانوادگی"), Kind::Text},
        {"Sen", QStringLiteral("سن"), Kind::Age},
        {"Jens", QStringLiteral("جنس"), Kind::Sex},
        {"Taahol", QStringLiteral("وضعیت تأهل"), Kind::Marital},
        {"Tahsil", QStringLiteral("میزان تحصیلات"), Kind::Education},
        {"Date", QStringLiteral("تاریخ ثبت"), Kind::Text},
        {"Time", QStringLiteral("ساعت ثبت"), Kind::Text},
        {"Group", QStringLiteral("گروه"), Kind::Text},
    };
    if (history) {
        cols << Column{"Moment", QStringLiteral("زمان آزمون (ISO 8601)"), Kind::Text}
             << Column{"TestDate", QStringLiteral("تاریخ آزمون"), Kind::Text}
             << Column{"TestTime", QStringLiteral("ساعت آزمون"), Kind::Text};
    }
    // selectSql() names items 1 to 13 by number, so ItemCount has to agree with it.
    for (int i = 1; i <= itembank::ItemCount; ++i)
        cols << Column{itembank::letter(i), itembank::heading(i).trimmed(), Kind::Item};
    cols << Column{"Total", QStringLiteral("نمره کل"), Kind::Total}
         << Column{"Band", QStringLiteral("درجه افسردگی"), Kind::Text}
         << Column{"Flag", QStringLiteral("نیاز به توجه امروز"), Kind::Flag};
    return cols;
}

// The condition goes into the SQL as it stands, with placeholders that forEachRow() binds; the
// values themselves are never pasted into the text.
QString selectSql(const ExportSelection& s)
{
    QStringList items;
    const QString source = s.history ? QStringLiteral("h") : QStringLiteral("a");
    for (int i = 1; i <= 13; ++i)
        items << source + '.' + store::quoted(QString::number(i));
    // The condition is applied inside the subquery, where bare column names can mean only those of
    // IDE, although the joined tables also have a Code. rowid is not part of *, so it is passed
    // out as rid for the ordering.
    const QString subjects = QStringLiteral("(SELECT rowid AS rid, * FROM IDE%1) AS s")
                                 .arg(s.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + s.condition);
    // "Group" is quoted in the words of the engine that holds the records.
    const QString details =
        QStringLiteral("s.Code, s.FName, s.LName, s.Sen, s.Jens, s.Taahol, s.Tahsil, s.Date, s.Time, s.%1")
            .arg(store::quoted(store::Db::Main, QStringLiteral("Group")));
    // The inner join gives one row per history entry and drops a subject who has none. The other
    // query uses a left join, so a subject without answers still gets a row, with null items.
    // There s.Kol and s.comment fill the Total and Band columns.
    if (s.history)
        return QStringLiteral("SELECT %1, h.Moment, h.SolarDate, h.SolarTime, %2, h.Total, h.Band, h.Flag FROM %3 "
                              "JOIN History h ON h.Code = s.Code ORDER BY s.rid, h.rowid")
            .arg(details, items.join(", "), subjects);
    // The flag of the subject's newest entry, found through the index on Code (which ends with the key).
    return QStringLiteral("SELECT %1, %2, s.Kol, s.comment, (SELECT f.Flag FROM History f WHERE f.Code = s.Code "
                          "ORDER BY f.rowid DESC LIMIT 1) FROM %3 LEFT JOIN Answer a ON a.Code = s.Code ORDER BY s.rid")
        .arg(details, items.join(", "), subjects);
}

// One value as the sheet shows it: nothing, a number, or text.
struct Cell {
    // number has a meaning only for Number, and text only for Text.
    enum Type { Empty, Number, Text } type = Empty;
    double number = 0;
    QString text;
};

// Reads a plain whole number between low and high, or gives nothing. With the range 0 to 999, " 42
// " gives 42, while "1000", "-5", "4.0" and digits other than ASCII give nothing.
std::optional<int> wholeNumber(const QString& t, int low, int high)
{
    const QString s = t.trimmed();
    // Nine digits at most is 999999999, which fits an int, so toInt() below cannot overflow.
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    for (QChar c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int v = s.toInt();
    return v >= low && v <= high ? std::optional<int>(v) : std::nullopt;
}

// Never drops a value it cannot read as a number: a total of "40" is above 39 and comes out as the
// text "40". Null and the empty string both give Empty.
Cell cellOf(const QVariant& v, Kind kind)
{
    Cell c;
    if (v.isNull())
        return c;
    const QString t = v.toString();
    std::optional<int> n;
    switch (kind) {
    case Kind::Age:
        n = wholeNumber(t, 0, 999);
        break;
    case Kind::Item:
        n = itembank::storedScore(t); // as the scoring window and the history read it
        break;
    case Kind::Total:
        n = wholeNumber(t, 0, 39);
        break;
    case Kind::Flag:
        n = wholeNumber(t, 0, 1);
        break;
    // The remaining kinds leave n unset and so take the text branch below.
    default:
        break;
    }
    if (n) {
        c.type = Cell::Number;
        c.number = *n;
    } else if (!t.isEmpty()) {
        c.type = Cell::Text;
        c.text = t;
    }
    return c;
}

QString numberText(double v)
{
    // QString::number ignores the locale, so the decimal sign is a point and the digits are ASCII;
    // 21.0 is written as "21".
    return QString::number(v, 'g', 15);
}

// Reads the selected rows one at a time; the callback returns false to stop.
bool forEachRow(const ExportSelection& s, int columnCount, const std::function<bool(const QVector<QVariant>&)>& row,
                QString* error)
{
    QSqlQuery q(store::database(store::Db::Main));
    // A forward-only query need not keep the rows already passed, which holds memory down on a
    // long list.
    q.setForwardOnly(true);
    bool ok = q.prepare(selectSql(s));
    if (ok && !s.condition.isEmpty()) {
        // A list supplies one value per placeholder, in order; any other value fills a single
        // placeholder. With no condition nothing is bound, even if a value is set.
        if (s.value.typeId() == QMetaType::QVariantList) {
            for (const QVariant& v : s.value.toList())
                q.addBindValue(v);
        } else {
            q.addBindValue(s.value);
        }
    }
    if (!ok || !q.exec()) {
        *error = QStringLiteral("فهرست آزمودنی‌ها خوانده نشد: %1").arg(q.lastError().text());
        return false;
    }
    // The same vector is refilled for each row, so a callback must copy what it wants to keep.
    QVector<QVariant> values(columnCount);
    while (q.next()) {
        for (int i = 0; i < columnCount; ++i)
            values[i] = q.value(i);
        // A stop by the callback leaves the error text untouched. The callers therefore keep the
        // reason themselves: writeOk in writeCsv(), failure in writeXlsx() and e in writeSav().
        if (!row(values))
            return false;
    }
    // next() returns false at the end of the rows and also when reading breaks off; only
    // lastError() tells a complete list from a partial one.
    if (q.lastError().isValid()) {
        *error = QStringLiteral("فهرست آزمودنی‌ها خوانده نشد: %1").arg(q.lastError().text());
        return false;
    }
    return true;
}

bool writeFailed(QIODevice* out, QString* error)
{
    *error = QStringLiteral("نوشتن خروجی ممکن نشد: %1").arg(out->errorString());
    return false;
}

// CSV --------------------------------------------------------------------------------------

QString csvField(const QString& t)
{
    QString s = t;
    // A spreadsheet runs a cell that begins like a formula; the apostrophe keeps it text.
    if (!s.isEmpty() && QStringLiteral("=+-@\t\r").contains(s.at(0)))
        s.prepend('\'');
    // Quoting comes after the apostrophe, so the apostrophe ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1". A quote within the text is doubled, so a"b becomes "a""b".
    if (s.contains('"') || s.contains(',') || s.contains('\n') || s.contains('\r')) {
        s.replace('"', QStringLiteral("\"\""));
        s = '"' + s + '"';
    }
    return s;
}

bool writeCsv(QIODevice* out, const ExportSelection& sel, QString* error)
{
    const QVector<Column> cols = columnsFor(sel.history);
    // The UTF-8 byte order mark lets Excel recognise the encoding; without it Persian text may be
    // read in a local code page.
    QByteArray buffer("\xEF\xBB\xBF");
    // Joins the fields into one line and empties the list for the next. The device is written to
    // only once 64 KiB have gathered, so true does not yet mean the line has reached it.
    auto endLine = [&](QStringList& fields) {
        buffer += fields.join(',').toUtf8();
        buffer += "\r\n";
        fields.clear();
        if (buffer.size() >= (1 << 16)) {
            if (out->write(buffer) != buffer.size())
                return false;
            buffer.clear();
        }
        return true;
    };
    QStringList fields;
    for (const Column& c : cols)
        fields << csvField(c.label);
    if (!endLine(fields))
        return writeFailed(out, error);
    // Tells a failed write from a failed read, as forEachRow() returns false for both. The write
    // is checked first because in that case the error text has not been filled.
    bool writeOk = true;
    const bool read = forEachRow(
        sel, cols.size(),
        [&](const QVector<QVariant>& values) {
            for (int i = 0; i < cols.size(); ++i) {
                const Cell c = cellOf(values.at(i), cols.at(i).kind);
                // Numbers skip csvField(), as they need no quoting or apostrophe. An Empty cell
                // has empty text and leaves an empty field, which keeps the later columns in
                // place.
                fields << (c.type == Cell::Number ? numberText(c.number) : csvField(c.text));
            }
            writeOk = endLine(fields);
            return writeOk;
        },
        error);
    if (!writeOk)
        return writeFailed(out, error);
    if (!read)
        return false;
    // Whatever is below the 64 KiB mark is still in the buffer here; for a short list that is the
    // whole export.
    if (!buffer.isEmpty() && out->write(buffer) != buffer.size())
        return writeFailed(out, error);
    return true;
}

// Excel ------------------------------------------------------------------------------------

constexpr int ExcelMaxChars = 32767;
// Counts the heading row too, so 1048575 rows are left for data.
constexpr int ExcelMaxRows = 1048576;

// XML cannot carry most control characters, and Excel holds at most 32767 characters a cell.
QByteArray excelText(const QString& t)
{
    bool clean = t.size() <= ExcelMaxChars;
    for (QChar c : t)
        clean = clean && (c.unicode() >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    if (clean)
        return t.toUtf8();
    QString s = t;
    // Replaced rather than removed, so the reader can see that something stood there. Tab, line
    // feed and carriage return are allowed in XML and stay.
    for (QChar& c : s)
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = QChar(0xFFFD);
    // The cut is made on code points, so a letter stored as a surrogate pair is not split in two.
    const QList<uint> points = s.toUcs4();
    if (points.size() > ExcelMaxChars)
        s = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), ExcelMaxChars);
    return s.toUtf8();
}

// Copies in 64 KiB pieces, so a large workbook is not held in memory whole.
bool copyFile(const QString& path, QIODevice* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("پرونده‌ی موقت اکسل خوانده نشد: %1").arg(f.errorString());
        return false;
    }
    QByteArray chunk;
    while (!(chunk = f.read(1 << 16)).isEmpty())
        if (out->write(chunk) != chunk.size())
            return writeFailed(out, error);
    return true;
}

bool writeXlsx(QIODevice* out, const ExportSelection& sel, QString* error)
{
    const QVector<Column> cols = columnsFor(sel.history);
    // libxlsxwriter writes to a named file only; the workbook is built in a private folder
    // and then copied to the device.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        *error =
            QStringLiteral("پوشه‌ی موقت برای ساختن پرونده‌ی اکسل ساخته نشد.");
        return false;
    }
    // Both names are kept in variables because the library is given raw pointers to their bytes.
    const QByteArray file = QFile::encodeName(tmp.filePath(QStringLiteral("export.xlsx")));
    QByteArray tmpdir = QFile::encodeName(tmp.path());
    lxw_workbook_options options = {};
    // In this mode a finished row is flushed to a temporary file, so cells must be written row by
    // row from the top, as the heading and the loop below do. Going back to an earlier row would
    // not work.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    // Zip64 lifts the 4 GB limit of the plain zip format that an .xlsx file is packed in.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        *error = QStringLiteral("پرونده‌ی اکسل ساخته نشد.");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, QStringLiteral("آزمودنی‌ها").toUtf8().constData());
    worksheet_right_to_left(sheet);
    // Keeps the heading row in view while the data scrolls.
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    for (int i = 0; i < cols.size(); ++i) {
        const Kind k = cols.at(i).kind;
        const double width = k == Kind::Item || k == Kind::Flag || k == Kind::Age || k == Kind::Total ? 10 : 18;
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(i), excelText(cols.at(i).label).constData(), bold);
    }
    lxw_row_t row = 0;
    QString failure;
    const bool read = forEachRow(
        sel, cols.size(),
        [&](const QVector<QVariant>& values) {
            // row is the index last written, with the heading at 0. At 1048574 the next index,
            // 1048575, is still allowed; at 1048575 the sum reaches the limit and the export stops
            // with advice to use CSV.
            if (int(row) + 1 >= ExcelMaxRows) {
                failure = QStringLiteral(
                    "شمار ردیف‌ها از گنجایش یک برگه‌ی اکسل بیشتر است؛ قالب CSV را به کار "
                    "ببرید.");
                return false;
            }
            ++row;
            for (int i = 0; i < cols.size(); ++i) {
                const Cell c = cellOf(values.at(i), cols.at(i).kind);
                lxw_error e = LXW_NO_ERROR;
                if (c.type == Cell::Number)
                    e = worksheet_write_number(sheet, row, lxw_col_t(i), c.number, nullptr);
                else if (c.type == Cell::Text)
                    e = worksheet_write_string(sheet, row, lxw_col_t(i), excelText(c.text).constData(), nullptr);
                // Empty cells are not written at all, so e keeps LXW_NO_ERROR for them.
                if (e != LXW_NO_ERROR) {
                    failure = QStringLiteral("نوشتن برگه‌ی اکسل ممکن نشد: %1")
                                  .arg(QString::fromUtf8(lxw_strerror(e)));
                    return false;
                }
            }
            return true;
        },
        error);
    // Runs after failures too, because closing is what frees the workbook as well as what writes
    // the file. Its result is looked at last, so an earlier and more exact reason is the one
    // reported.
    const lxw_error closed = workbook_close(book);
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    if (!read)
        return false;
    if (closed != LXW_NO_ERROR) {
        *error = QStringLiteral("پرونده‌ی اکسل بسته نشد: %1")
                     .arg(QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    // Has to happen before tmp goes out of scope, since its destructor deletes the folder with the
    // workbook.
    return copyFile(QFile::decodeName(file), out, error);
}

// SPSS -------------------------------------------------------------------------------------

#if DARVEL_WITH_READSTAT

constexpr int SavMaxString = 32767;
// Lies outside the item scores 0 to 3 and is declared below as a missing value, so SPSS keeps it
// out of sums and means.
constexpr double Unanswered = 9;
constexpr int MaxEducationLabels = 250;

// Cuts UTF-8 text to at most n bytes without splitting a letter.
QByteArray cutUtf8(const QByteArray& s, int n)
{
    if (s.size() <= n)
        return s;
    // Bytes of the form 10xxxxxx continue a letter, so the cut moves back to a byte that starts
    // one. "سن" has 4 bytes; with n = 3 the byte at 3 is a continuation, end becomes 2 and "س" is
    // left.
    int end = n;
    while (end > 0 && (uchar(s.at(end)) & 0xC0) == 0x80)
        --end;
    return s.left(end);
}

// ReadStat calls this for its output; ctx is the device given to readstat_begin_writing_sav(). A
// short write returns -1, which makes the ReadStat call in progress fail.
ssize_t writeToDevice(const void* data, size_t len, void* ctx)
{
    auto* out = static_cast<QIODevice*>(ctx);
    return out->write(static_cast<const char*>(data), qint64(len)) == qint64(len) ? ssize_t(len) : -1;
}

// Frees the writer on every way out of writeSav(). The label sets and variables belong to it, so
// their pointers are good only while it lives.
struct SavWriter {
    readstat_writer_t* w = readstat_writer_init();
    ~SavWriter() { readstat_writer_free(w); }
};

bool savFailed(readstat_error_t e, QString* error)
{
    *error = QStringLiteral("نوشتن پرونده‌ی SPSS ممکن نشد: %1")
                 .arg(QString::fromUtf8(readstat_error_message(e)));
    return false;
}

bool writeSav(QIODevice* out, const ExportSelection& sel, QString* error)
{
    const QVector<Column> cols = columnsFor(sel.history);
    const QStringList sexes{QStringLiteral("مرد"), QStringLiteral("زن")};
    const QStringList maritals{QStringLiteral("مجرد"), QStringLiteral("متأهل"), QStringLiteral("مطلقه"),
                               QStringLiteral("بيوه")};

    // The file states its row count and every text's width before the first row: one pass
    // measures, a second writes.
    long rows = 0;
    // Starting at 1 gives a text column that is empty in all rows a usable width.
    QVector<int> widths(cols.size(), 1);
    std::map<QString, int> educations;
    bool tooManyEducations = false;
    if (!forEachRow(
            sel, cols.size(),
            [&](const QVector<QVariant>& values) {
                ++rows;
                for (int i = 0; i < cols.size(); ++i) {
                    if (values.at(i).isNull())
                        continue;
                    const QString t = values.at(i).toString();
                    // Widths count UTF-8 bytes, not letters: "سن" needs 4. Longer texts are capped
                    // here and cut to the same width in the second pass.
                    widths[i] = qMax(widths[i], qMin(int(t.toUtf8().size()), SavMaxString));
                    // Collects the distinct texts as they are stored, without trimming; the second
                    // pass looks them up in the same form. The 251st text sets the flag, and the
                    // column is then written as plain text instead of codes.
                    if (cols.at(i).kind == Kind::Education && !t.isEmpty() && !tooManyEducations) {
                        educations.emplace(t, 0);
                        tooManyEducations = educations.size() > MaxEducationLabels;
                    }
                }
                return true;
            },
            error))
        return false;
    // Codes can be given only now, when all the texts are known. The map runs in sorted order, so
    // three texts get 1, 2 and 3 in that order, whichever row they came from.
    int code = 1;
    for (auto& e : educations)
        e.second = code++;

    SavWriter sw;
    readstat_set_data_writer(sw.w, writeToDevice);
    readstat_writer_set_file_label(sw.w, "Darvel");

    readstat_label_set_t* itemLabels = readstat_add_label_set(sw.w, READSTAT_TYPE_DOUBLE, "items");
    const char* itemTexts[] = {"بدون نشانه", "خفیف", "آشکار", "شدید"};
    for (int v = 0; v <= 3; ++v)
        readstat_label_double_value(itemLabels, v, itemTexts[v]);
    readstat_label_double_value(itemLabels, Unanswered, "بی‌پاسخ");
    // Labels the texts 1, 2, 3 and so on by position. The row loop must use the same numbering: at
    // + 1 for sex and marital status, and the codes given above for education, whose texts are
    // listed in the same map order.
    auto listLabels = [&](const char* name, const QStringList& texts) {
        readstat_label_set_t* set = readstat_add_label_set(sw.w, READSTAT_TYPE_DOUBLE, name);
        for (int i = 0; i < texts.size(); ++i)
            readstat_label_double_value(set, i + 1, cutUtf8(texts.at(i).toUtf8(), 120).constData());
        return set;
    };
    readstat_label_set_t* sexLabels = listLabels("sex", sexes);
    readstat_label_set_t* maritalLabels = listLabels("marital", maritals);
    QStringList educationTexts;
    for (const auto& e : educations)
        educationTexts << e.first;
    readstat_label_set_t* educationLabels = tooManyEducations ? nullptr : listLabels("education", educationTexts);
    readstat_label_set_t* flagLabels = readstat_add_label_set(sw.w, READSTAT_TYPE_DOUBLE, "flag");
    readstat_label_double_value(flagLabels, 0, "ندارد");
    readstat_label_double_value(flagLabels, 1, "دارد");

    QVector<readstat_variable_t*> vars;
    QVector<bool> isString;
    for (int i = 0; i < cols.size(); ++i) {
        const Column& c = cols.at(i);
        // A variable's type is fixed for the whole file, so education is either text in all rows
        // or a code in all rows. isString carries this choice to the second pass.
        const bool text = c.kind == Kind::Text || (c.kind == Kind::Education && tooManyEducations);
        readstat_variable_t* v =
            readstat_add_variable(sw.w, c.name.toLatin1().constData(),
                                  text ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, text ? size_t(widths.at(i)) : 0);
        readstat_variable_set_label(v, cutUtf8(c.label.toUtf8(), 255).constData());
        // Shown as whole numbers, without decimals.
        if (!text)
            readstat_variable_set_format(v, "F8.0");
        switch (c.kind) {
        case Kind::Item:
            readstat_variable_set_label_set(v, itemLabels);
            readstat_variable_add_missing_double_value(v, Unanswered);
            readstat_variable_set_measure(v, READSTAT_MEASURE_ORDINAL);
            break;
        case Kind::Sex:
            readstat_variable_set_label_set(v, sexLabels);
            readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
            break;
        case Kind::Marital:
            readstat_variable_set_label_set(v, maritalLabels);
            readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
            break;
        case Kind::Education:
            if (educationLabels)
                readstat_variable_set_label_set(v, educationLabels);
            readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
            break;
        case Kind::Flag:
            readstat_variable_set_label_set(v, flagLabels);
            readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
            break;
        case Kind::Age:
        case Kind::Total:
            readstat_variable_set_measure(v, READSTAT_MEASURE_SCALE);
            break;
        case Kind::Text:
            readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
            break;
        }
        vars << v;
        isString << text;
    }

    // From here the row count is fixed, and out is handed on to writeToDevice() as its ctx.
    readstat_error_t e = readstat_begin_writing_sav(sw.w, out, rows);
    if (e != READSTAT_OK)
        return savFailed(e, error);
    // Checked before the first row, so a variable the format does not accept is reported before
    // any data is written.
    e = readstat_validate_metadata(sw.w);
    if (e != READSTAT_OK)
        return savFailed(e, error);
    long written = 0;
    const bool read = forEachRow(
        sel, cols.size(),
        [&](const QVector<QVariant>& values) {
            // Rows added since the first pass would not fit the stated count.
            if (written == rows)
                return true;
            ++written;
            if ((e = readstat_begin_row(sw.w)) != READSTAT_OK)
                return false;
            // Stops at the first failed value; e lives outside the callback and brings the reason
            // out.
            for (int i = 0; i < cols.size() && e == READSTAT_OK; ++i) {
                const QVariant& raw = values.at(i);
                readstat_variable_t* v = vars.at(i);
                if (isString.at(i)) {
                    // Cutting to the measured width matters when a text has grown since the first
                    // pass. A null value is written as an empty string.
                    const QByteArray t = cutUtf8(raw.toString().toUtf8(), widths.at(i));
                    e = readstat_insert_string_value(sw.w, v, t.constData());
                    continue;
                }
                const Kind k = cols.at(i).kind;
                const QString t = raw.toString();
                std::optional<double> number;
                if (k == Kind::Sex || k == Kind::Marital) {
                    // "زن" is at index 1 and gets code 2. A text not in the list gives -1 and is
                    // written as missing.
                    const int at = (k == Kind::Sex ? sexes : maritals).indexOf(t.trimmed());
                    if (at >= 0)
                        number = at + 1;
                } else if (k == Kind::Education) {
                    // An empty text, or one that first appeared after the first pass, has no code
                    // and is written as missing.
                    const auto it = educations.find(t);
                    if (it != educations.end())
                        number = it->second;
                } else {
                    // An item with no value becomes 9, the labelled "unanswered". One whose text
                    // cannot be read as a score becomes missing without a code, so the two cases
                    // stay apart in the file.
                    const Cell c = cellOf(raw, k);
                    if (c.type == Cell::Number)
                        number = c.number;
                    else if (k == Kind::Item && c.type == Cell::Empty)
                        number = Unanswered;
                }
                e = number ? readstat_insert_double_value(sw.w, v, *number) : readstat_insert_missing_value(sw.w, v);
            }
            if (e == READSTAT_OK)
                e = readstat_end_row(sw.w);
            return e == READSTAT_OK;
        },
        error);
    // Looked at before read, because a stop by the callback sets e but leaves the error text
    // unfilled.
    if (e != READSTAT_OK)
        return savFailed(e, error);
    if (!read)
        return false;
    // The header already promises more rows than were written, so the file would contradict
    // itself; it is refused and the user is asked to try again.
    if (written < rows) {
        *error = QStringLiteral(
            "فهرست آزمودنی‌ها در میانه‌ی کار کوتاه‌تر شد؛ دوباره "
            "بکوشید.");
        return false;
    }
    e = readstat_end_writing(sw.w);
    if (e != READSTAT_OK)
        return savFailed(e, error);
    return true;
}
#else
// Built without ReadStat (Windows): the format is refused in so many words, nothing is written.
bool writeSav(QIODevice*, const ExportSelection&, QString* error)
{
    *error = QStringLiteral(
        "پرونده‌ی SPSS (⁦.sav⁩) در این نسخه‌ی دارول ساخته نمی‌شود؛ خروجی Excel یا CSV را "
        "به کار ببرید.");
    return false;
}
#endif

QString describe(const QString& path)
{
    return base::isolateAsWritten(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// QSaveFile opens a temporary file in the target folder, so a failed open is explained in terms of
// the folder and not of the file.
QString fileFailure(const QFileDevice& f)
{
    switch (f.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("اجازه‌ی نوشتن در این پوشه نیست.");
    case QFileDevice::OpenError:
        return QStringLiteral("پوشه‌ی مقصد پیدا نشد یا در آن نمی‌شود نوشت.");
    case QFileDevice::ResourceError:
        return QStringLiteral("جای خالی دیسک کافی نیست.");
    default:
        return f.errorString();
    }
}

} // namespace

bool exportSubjects(QIODevice* out, ExportFormat format, const ExportSelection& selection, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (!store::isOpen(store::Db::Main)) {
        *error = QStringLiteral("پایگاه داده‌ی آزمودنی‌ها باز نیست.");
        return false;
    }
    switch (format) {
    case ExportFormat::Csv:
        return writeCsv(out, selection, error);
    case ExportFormat::Xlsx:
        return writeXlsx(out, selection, error);
    case ExportFormat::Sav:
        return writeSav(out, selection, error);
    }
    return false;
}

bool exportToFile(const QString& path, const ExportSelection& selection, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    const std::optional<ExportFormat> format = record::formatForPath(path);
    if (!format) {
        *error =
            QStringLiteral(
                "قالب پرونده‌ی %1 شناخته نشد؛ نام پرونده باید به ‎.csv، ‎.xlsx یا ‎.sav ختم "
                "شود.")
                .arg(describe(path));
        return false;
    }
    // Until commit() the data goes to the temporary file, so a file already at the path keeps its
    // old content if the export fails.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("پرونده‌ی %1 نوشته نشد: %2").arg(describe(path), fileFailure(f));
        return false;
    }
    // The reason is collected apart, so the message can name the path in front of it.
    QString why;
    if (!exportSubjects(&f, *format, selection, &why)) {
        f.cancelWriting();
        *error = QStringLiteral("پرونده‌ی %1 نوشته نشد: %2").arg(describe(path), why);
        return false;
    }
    // Flushing and renaming happen here, so a full disk may show up only at this point, after all
    // rows were written without an error.
    if (!f.commit()) {
        *error = QStringLiteral("پرونده‌ی %1 نوشته نشد: %2").arg(describe(path), fileFailure(f));
        return false;
    }
    return true;
}

} // namespace darvel::exports

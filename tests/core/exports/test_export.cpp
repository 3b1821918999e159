/*
 * Exports stored subjects to CSV, XLSX and SAV and reads the files back, so that content is judged
 * by what other programs would see. A CoreDataFolder supplies a fresh database, exportToFile picks
 * the format from the file name's ending, and csvRows, unzip, ReadStat or PSPP read the result.
 * Many checks go by column position: in the one-row-per-subject layout the thirteen items start at
 * index 10, which is column K in a workbook, and history rows put three more columns before them.
 * The external programs must be installed for the tests to pass.
 */
#include "coredata.h"
#include "database.h"
#include "exporter.h"
#include "history.h"
#include "readback.h"
#include "subjecttext.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace darvel;
using record::ExportFormat;

namespace {
// What the tests need from a worksheet. A cell without a value has no key in its row's map, which
// is how a test tells an empty cell from one holding an empty text.
struct Sheet {
    bool rightToLeft = false, frozen = false;
    QList<QMap<QString, QPair<QString, QString>>> rows; // column letter → (type, value)
    QStringList boldStyles;
    QString headerStyle;
};

// The first sheet of a workbook, read from its XML.
Sheet readXlsx(const QString& path)
{
    Sheet s;
    // With -p, unzip writes the member to standard output, so nothing has to be unpacked on disk.
    QXmlStreamReader x(runProgram("unzip", {"-p", path, "xl/worksheets/sheet1.xml"}));
    QString col, type, value;
    // One flat pass over the start tags. The column and type are noted at a cell's tag and used
    // when its value tag follows, so they have to outlive one turn of the loop.
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == u"sheetView")
            s.rightToLeft = a.value("rightToLeft") == u"1";
        else if (x.name() == u"pane")
            s.frozen = a.value("state") == u"frozen" && a.value("ySplit") == u"1";
        else if (x.name() == u"row")
            s.rows << QMap<QString, QPair<QString, QString>>();
        else if (x.name() == u"c") {
            // A reference such as "B12" loses its digits and leaves the column letter; the row is
            // known from the order of the row tags.
            col = a.value("r").toString().remove(QRegularExpression("[0-9]"));
            type = a.value("t").toString();
            // One row in the list means that the header is still being read, so this keeps the
            // style of cell A1.
            if (s.rows.size() == 1 && col == "A")
                s.headerStyle = a.value("s").toString();
        } else if (x.name() == u"v" || x.name() == u"t") {
            // A cell without a type attribute is a number by the format's default, hence "n".
            // Numbers keep their value in a "v" element and inline strings in a "t" element, so
            // both end up here.
            s.rows.last()[col] = {type.isEmpty() ? QString("n") : type, x.readElementText()};
        }
    }
    return s;
}

// Returns the metadata that ReadStat's extract_metadata finds in a .sav file. If the program fails
// there is no file to read, and the result is an empty object that fails the caller's comparisons.
QJsonObject savMetadata(const QString& path, const QString& dir)
{
    const QString json = dir + "/meta.json";
    // A file left by an earlier call would otherwise be taken for the result of this one.
    QFile::remove(json);
    runProgram("extract_metadata", {path, json});
    QFile f(json);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// An unknown name gives an empty object, so later lookups yield empty values and the comparison
// fails without a crash.
QJsonObject variable(const QJsonObject& meta, const QString& name)
{
    for (const QJsonValue& v : meta.value("variables").toArray())
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

// Thirteen answers, all "1" except the first, which is item A. A test can then tell item A from
// its neighbours by value.
QStringList answers(const QString& first)
{
    QStringList a(13, QStringLiteral("1"));
    a[0] = first;
    return a;
}
} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    // Covers quoting and the apostrophe put before texts that a spreadsheet would run as a
    // formula. Each subject has a different dangerous first character: equals sign, minus, at
    // sign, tab, plus or carriage return.
    void csvReadsBackCellForCell()
    {
        CoreDataFolder f;
        f.addSubject("1", "=HYPERLINK(\"x\")", "کاظمی، \"مینا\"", "A", answers("3"));
        // The line break is inside the text and not at its start, so it needs quotes but no
        // apostrophe. The second name does start with a minus.
        f.addSubject("2", "line\r\nbreak", "-2+3", "B", answers(""));
        f.addSubject("3", "@user", "\tTab", "C", answers("0"));
        f.addSubject("4", "+98", "a,b", "C", answers("2"));
        f.addSubject("5", "\rcarriage return", "b", "C", answers("2"));
        const QString path = f.file("out.csv");
        QString error;
        // The empty selection takes all subjects, one row each.
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
        // Persian text.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n") + 0); // no bare LF outside the quoted line break
        const QList<QStringList> rows = csvRows(path);
        // Five subjects and the header. The quoted line break must not split the second subject
        // into two rows.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].size(), 26);
        QCOMPARE(rows[0].first(), QString("کد"));
        // Items start at index 10 with A, so G, six letters on, is at index 16.
        QCOMPARE(rows[0].at(16), QString("G (خود آزاررساني)"));
        QCOMPARE(rows[1].mid(0, 3), QStringList({"1", "'=HYPERLINK(\"x\")", "کاظمی، \"مینا\""}));
        QCOMPARE(rows[2].mid(1, 2), QStringList({"line\r\nbreak", "'-2+3"}));
        QCOMPARE(rows[3].mid(1, 2), QStringList({"'@user", "'\tTab"}));
        QCOMPARE(rows[4].mid(1, 2), QStringList({"'+98", "a,b"}));
        QCOMPARE(rows[5].at(1), QString("'\rcarriage return"));
        QCOMPARE(rows[1].at(10), QString("3"));
        QCOMPARE(rows[2].at(10), QString()); // unanswered stays empty, not 0
        // No argument above sets the age; 30 is what addSubject stores by itself.
        QCOMPARE(rows[1].at(3), QString("30"));
    }

    void xlsxIsRightToLeftWithAFrozenBoldHeaderAndNumbers()
    {
        CoreDataFolder f;
        f.addSubject("07", "مینا", "=SUM(A1)", "A", answers(""));
        // There is only one subject, so the statement needs no WHERE. The total is stored as text
        // and must still come out as a number below.
        f.exec("UPDATE IDE SET Kol = '12', comment = 'افسردگي متوسط(كمتر از شديد) وجود دارد'");
        const QString path = f.file("out.xlsx");
        QString error;
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        const Sheet s = readXlsx(path);
        QVERIFY(s.rightToLeft);
        QVERIFY(s.frozen);
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows[0]["A"].second, QString("کد"));
        const QByteArray styles = runProgram("unzip", {"-p", path, "xl/styles.xml"});
        QVERIFY2(!s.headerStyle.isEmpty() && styles.contains("<b/>"), styles.constData());
        // As a number the code would become 7 and no longer match the subject.
        QCOMPARE(s.rows[1]["A"], qMakePair(QString("inlineStr"), QString("07"))); // codes stay text
        // An inline string is shown as it is and not calculated, so here the text needs no
        // apostrophe, unlike in the CSV file.
        QCOMPARE(s.rows[1]["C"], qMakePair(QString("inlineStr"), QString("=SUM(A1)")));
        QCOMPARE(s.rows[1]["D"], qMakePair(QString("n"), QString("30")));
        QCOMPARE(s.rows[1]["L"], qMakePair(QString("n"), QString("1")));
        // The cell is left out altogether; a zero would look like a real score.
        QVERIFY(!s.rows[1].contains("K")); // unanswered item A
        // X is the 24th column, index 23, and holds the total set above.
        QCOMPARE(s.rows[1]["X"], qMakePair(QString("n"), QString("12")));
        // Formulas are stored in "f" elements, so their absence shows that no text anywhere in the
        // sheet became one.
        QVERIFY(!runProgram("unzip", {"-p", path, "xl/worksheets/sheet1.xml"}).contains("<f>"));
    }

    void savCarriesLabelsAndMissingValues()
    {
        CoreDataFolder f;
        f.addSubject("1", "مینا", "کاظمی", "A", answers(""));
        f.addSubject("2", "علی", "رضایی", "B", answers("3"));
        // Only the second subject changes; the first keeps the values that addSubject stores, so
        // both kinds appear in the lists of labels.
        f.exec("UPDATE IDE SET Jens = 'مرد', Taahol = 'متأهل', Tahsil = 'دکتری' WHERE Code = '2'");
        const QString path = f.file("out.sav");
        QString error;
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        const QJsonObject meta = savMetadata(path, f.path());
        const QJsonObject a = variable(meta, "A");
        QCOMPARE(a.value("label").toString(), QString("A (غمگيني)"));
        // 9 is declared as missing in the file, so a statistics program leaves unanswered items
        // out of its sums and means.
        QCOMPARE(a.value("missing").toObject().value("values").toArray(), QJsonArray{9});
        QCOMPARE(a.value("categories").toArray().size(), 5);
        QCOMPARE(variable(meta, "Jens").value("categories").toArray().at(0).toObject().value("label").toString(),
                 QString("مرد"));
        QCOMPARE(variable(meta, "Taahol").value("categories").toArray().size(), 4);
        // The education labels come from the stored texts. Their order matters, because the
        // numbers in the data rows are positions in this list, starting at 1.
        QStringList educations;
        for (const QJsonValue& c : variable(meta, "Tahsil").value("categories").toArray())
            educations << c.toObject().value("label").toString();
        QCOMPARE(educations, QStringList({"دکتری", "لیسانس"}));
        QCOMPARE(variable(meta, "LName").value("label").toString(), QString("نام خانوادگی"));

        const QStringList lines =
            QString::fromUtf8(runProgram("readstat", {path, "-"})).split('\n', Qt::SkipEmptyParts);
        // One line with the names and one for each of the two subjects.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith("\"1\",\"مینا\",\"کاظمی\",30"), qPrintable(lines[1]));
        // The unanswered item holds its declared missing value; the answered one its score.
        const QStringList first = lines[1].split(','), second = lines[2].split(',');
        // Index 10 is item A. Splitting at commas works because none of the texts in these rows
        // contains one.
        QCOMPARE(first.at(10).toDouble(), 9.0);
        QCOMPARE(second.at(10).toDouble(), 3.0);
        // The sex is stored as a number whose label is "مرد", the first in the list checked above.
        QCOMPARE(second.at(4).toDouble(), 1.0);
        QCOMPARE(second.at(6).toDouble(), 1.0); // دکتری comes first
    }

    // One row a subject carries the attention flag of the subject's newest scoring, not of an
    // older one.
    void subjectRowTakesTheNewestScoringsFlag()
    {
        CoreDataFolder f;
        f.addSubject("1");
        f.addSubject("2");
        // Adds a scoring that differs from the others only in item G, index 6, which decides the
        // flag here. QVERIFY returns from the lambda only, so after a failed append the test goes
        // on, though it is still marked as failed.
        auto scoreWithG = [](const QString& code, const QString& g) {
            QStringList a = answers("1");
            a[6] = g;
            QVERIFY(record::appendScoring(code, record::itemScores(a), 12, " x ", QDateTime::currentDateTime()));
        };
        // The two subjects run in opposite directions: the first goes from flagged to clear, the
        // second from clear to flagged. Taking the oldest scoring would give "10" and taking any
        // flagged one "11"; only the newest gives "01".
        scoreWithG("1", "2");
        scoreWithG("1", "0");
        scoreWithG("2", "0");
        scoreWithG("2", "3");
        const QString path = f.file("flags.csv");
        QVERIFY(exports::exportToFile(path, {}));
        const QList<QStringList> rows = csvRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].at(25), QString("نیاز به توجه امروز"));
        QCOMPARE(rows[1].at(25) + rows[2].at(25), QString("01"));
    }

    // Every text a box takes, at its longest and in letters of three bytes, stays a short string
    // of the .sav file (255 bytes at most), which PSPP (and R's foreign) read whole.
    void textsAtTheirLimitsStayShortSavStrings()
    {
        CoreDataFolder f;
        using registration::Field;
        // U+FB8E is one QChar but three bytes in UTF-8, so a field that takes 85 letters would
        // fill exactly 255 bytes. The limits are counted in letters, while the .sav format counts
        // bytes.
        auto longest = [](Field field) { return QString(registration::maxLength(field), QChar(0xFB8E)); };
        f.addSubject(longest(Field::Code), longest(Field::FirstName), longest(Field::LastName), "A", answers("1"));
        // These three have no parameter in the addSubject call above, so they are set directly in
        // the only row.
        f.exec("UPDATE IDE SET Tahsil = ?, Jens = ?, Taahol = ?",
               {longest(Field::Education), longest(Field::Sex), longest(Field::Marital)});
        const QString path = f.file("limits.sav");
        QString error;
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        // R's foreign names the pieces of a longer string after the first letters of its
        // variable and refuses the file when two names meet.
        QFile syntax(f.file("display.sps"));
        QVERIFY(syntax.open(QIODevice::WriteOnly));
        // Makes PSPP open the file and list each variable with its format, from which the widths
        // are read below.
        syntax.write(QStringLiteral("GET FILE='%1'.\nDISPLAY VARIABLES.\n").arg(path).toUtf8());
        syntax.close();
        const QString shown = QString::fromUtf8(runProgram("pspp", {syntax.fileName()}));
        // Matches a table row with a name, a column with a number and a format such as A255. The
        // letter A marks a string and the digits are its width in bytes.
        const QRegularExpression text("\\|(\\w+)\\s*\\|\\s*\\d+\\|A(\\d+)");
        int strings = 0;
        for (auto m = text.globalMatch(shown); m.hasNext(); ++strings) {
            const auto match = m.next();
            QVERIFY2(match.captured(2).toInt() <= 255, qPrintable(match.captured(0)));
        }
        // Without this, a change in PSPP's table layout would match nothing and the width check
        // would pass without having looked at anything.
        QVERIFY2(strings >= 5, qPrintable(shown));
        // Starts at -1 so that a program that never ran is not mistaken for one that ended with 0.
        int code = -1;
        runProgram("pspp-convert", {path, f.file("limits.csv")}, &code);
        QCOMPARE(code, 0);
        const QList<QStringList> rows = csvRows(f.file("limits.csv"));
        QCOMPARE(rows.size(), 2);
        // Narrow widths alone could also come from cut texts; this shows that the three longest
        // ones survive in full.
        QCOMPARE(rows[1].mid(0, 3),
                 QStringList({longest(Field::Code), longest(Field::FirstName), longest(Field::LastName)}));
    }

    void historyRowsOnePerScoring()
    {
        CoreDataFolder f;
        f.addSubject("1", "a", "b", "A", answers("0"));
        f.addSubject("2", "c", "d", "A", answers("0"));
        // Twelve answers of "1" plus the first one give the total: 0 + 12 = 12, then 3 + 12 = 15.
        for (const QString& first : {"0", "3"}) {
            record::appendScoring("1", record::itemScores(answers(first)), first.toInt() + 12, " x ",
                                  QDateTime::currentDateTime());
        }
        const QString path = f.file("history.csv");
        record::ExportSelection history;
        history.history = true;
        QVERIFY(exports::exportToFile(path, history));
        const QList<QStringList> rows = csvRows(path);
        // The header and the two scorings of subject 1. Subject 2 has answers but no appended
        // scoring, so it gives no row.
        QCOMPARE(rows.size(), 3);
        // Three columns more than the 26 of the subject layout, which moves item A from index 10
        // to 13 and the total from 23 to 26.
        QCOMPARE(rows[0].size(), 29);
        QCOMPARE(rows[0].at(10), QString("زمان آزمون (ISO 8601)"));
        // The totals 12 and 15 joined in row order, so this also requires the older scoring to
        // come first.
        QCOMPARE(rows[1].at(26) + rows[2].at(26), QString("1215"));
        QCOMPARE(rows[2].at(13), QString("3"));
    }

    void emptyListGivesTheHeaderOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "empty.csv";
        QTest::newRow("xlsx") << "empty.xlsx";
        QTest::newRow("sav") << "empty.sav";
    }
    void emptyListGivesTheHeaderOnly()
    {
        QFETCH(QString, name);
        CoreDataFolder f;
        const QString path = f.file(name);
        QString error;
        // An empty list is no error: the export succeeds and gives a file that still names its
        // columns.
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        if (name.endsWith("csv"))
            QCOMPARE(csvRows(path).size(), 1);
        else if (name.endsWith("xlsx"))
            QCOMPARE(readXlsx(path).rows.size(), 1);
        else {
            // A .sav file has no header row, so its counterpart is the variable with its label,
            // together with a row count of zero.
            QCOMPARE(variable(savMetadata(path, f.path()), "Flag").value("label").toString(),
                     QString("نیاز به توجه امروز"));
            QVERIFY(runProgram("readstat", {path}).contains("Rows: 0"));
        }
    }

    // A NULL code, text in an item, a 2 MB comment: text or missing, never a crash or a formula.
    void oddStoredValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "odd.csv";
        QTest::newRow("xlsx") << "odd.xlsx";
        QTest::newRow("sav") << "odd.sav";
    }
    void oddStoredValues()
    {
        QFETCH(QString, name);
        CoreDataFolder f;
        f.exec("DROP INDEX IDE_Code");
        // A row that the normal input would hardly produce: no code, a word in place of the age, a
        // sex outside the known ones and a comment of 2097152 letters.
        f.exec(
            "INSERT INTO IDE (Code, FName, Sen, Jens, comment) VALUES (NULL, 'بی‌کد', 'چهل', 'نامعلوم', ?)",
            {QString(2 * 1024 * 1024, QChar('x'))});
        f.addSubject("5", "a", "b", "A", answers("=1+2"));
        // The columns "2" and "3" follow the first item, so the three odd answers are next to each
        // other at indexes 10 to 12.
        f.exec("UPDATE Answer SET \"2\" = 'بسیار', \"3\" = '7' WHERE Code = '5'");
        const QString path = f.file(name);
        QString error;
        QVERIFY2(exports::exportToFile(path, {}, &error), qPrintable(error));
        if (name.endsWith("csv")) {
            const QList<QStringList> rows = csvRows(path);
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows[1].at(0), QString());
            QCOMPARE(rows[1].at(3), QString("چهل"));
            QCOMPARE(rows[1].at(24).size(), 2 * 1024 * 1024);
            // CSV keeps what is stored, even the 7; only the text that looks like a formula gets
            // its apostrophe.
            QCOMPARE(rows[2].mid(10, 3), QStringList({"'=1+2", "بسیار", "7"}));
        } else if (name.endsWith("xlsx")) {
            const Sheet s = readXlsx(path);
            QCOMPARE(s.rows.size(), 3);
            // A worksheet cell holds at most 32767 characters, so the comment is cut to that
            // length; a longer one would make Excel report the file as damaged.
            QCOMPARE(s.rows[1]["Y"].second.size(), 32767);
            QCOMPARE(s.rows[2]["K"], qMakePair(QString("inlineStr"), QString("=1+2")));
            QCOMPARE(s.rows[2]["L"].second, QString("بسیار"));
        } else {
            const QStringList lines =
                QString::fromUtf8(runProgram("readstat", {path, "-"})).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            const QStringList odd = lines[2].split(',');
            // The .sav items are numeric, so anything that is not a score becomes an empty value.
            // That differs from an unanswered item, which holds the declared 9.
            QCOMPARE(odd.at(10), QString()); // not a score: missing
            QCOMPARE(odd.at(11), QString());
            QCOMPARE(odd.at(12), QString());
            QVERIFY(lines[1].startsWith("\"\",\"بی‌کد\""));
        }
    }

    void failureLeavesNoFileAndSaysWhy()
    {
        CoreDataFolder f;
        f.addSubject("1");
        QString error;
        // Unlike the downloader, the export does not create missing folders; it fails and leaves
        // the path as it was.
        QVERIFY(!exports::exportToFile(f.file("missing/folder/out.csv"), {}, &error));
        QVERIFY2(error.contains("نوشته نشد"), qPrintable(error));
        QVERIFY(!QFile::exists(f.file("missing/folder/out.csv")));

        // A failure halfway keeps the file that was there and adds no other.
        QFile old(f.file("out.xlsx"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        record::ExportSelection broken;
        // No table has this field, so reading the subjects fails while the target file already
        // exists.
        broken.condition = "NoSuchField = ?";
        broken.value = 1;
        QVERIFY(!exports::exportToFile(f.file("out.xlsx"), broken, &error));
        QVERIFY2(error.contains("خوانده نشد"), qPrintable(error));
        // The full listing would show a temporary file left behind. The other two names belong to
        // the database folder itself.
        QCOMPARE(QDir(f.path()).entryList(QDir::Files), QStringList({"DABSH.skn", "out.xlsx", "sample.mdb"}));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));

        // An ending that stands for none of the formats is refused, and the message names an
        // accepted one.
        QVERIFY(!exports::exportToFile(f.file("out.txt"), {}, &error));
        QVERIFY(error.contains(".csv"));
    }
};

// Nothing here draws a window, so the tests run without a display. The moc output is included
// because the class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"

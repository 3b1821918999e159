/*
 * Pins down how typed text is normalised before it is kept and when it counts as blank. Breaks,
 * tabs and Unicode separators turn into a space, other controls vanish and the ends are trimmed. A
 * last test holds the length limits between two bounds and checks the notice for an empty field.
 */
#include "subjecttext.h"

#include <QTest>

using namespace darvel;
using registration::Field;

// What the store keeps of a typed text, and what counts as a field left empty.
class TestSubjectText : public QObject {
    Q_OBJECT
private slots:
    void storedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line break parts the words") << "سارا\nاحمدی"
                                                    << "سارا احمدی";
        QTest::newRow("CR LF is one break") << "سارا\r\nاحمدی"
                                            << "سارا احمدی";
        // The whole run of blanks and breaks folds into one space, while two plain spaces with no
        // break between them stay two, as a later row shows.
        QTest::newRow("blanks around a break") << "سارا \r\n\r\n احمدی"
                                               << "سارا احمدی";
        QTest::newRow("tab") << "a\tb"
                             << "a b";
        QTest::newRow("line and paragraph separators") << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c"
                                                       << "a b c";
        // The NUL is added as a QChar because a char literal turned into a QString ends at its
        // first NUL. The letters close up with no space in place of the controls.
        QTest::newRow("NUL and other controls dropped") << QString("a") + QChar(0) + "b" + QChar(0x1b) + "c"
                                                        << "abc";
        QTest::newRow("blanks around the text") << "  مریم  "
                                                << "مریم";
        QTest::newRow("inner spaces kept") << "مریم  سادات"
                                           << "مریم  سادات";
        // The non-joiner is a format character, not a control, and Persian spelling needs it
        // inside words, so dropping controls must not take it along.
        QTest::newRow("zero-width non-joiner kept") << "نیک‌نام"
                                                    << "نیک‌نام";
        QTest::newRow("trailing pasted break") << "مریم\n"
                                               << "مریم";
    }
    void storedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(registration::storedText(typed), stored);
    }

    void blank_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("spaces") << "   " << true;
        // Neither character is the ASCII space, so a comparison with ' ' alone would take this
        // field for filled.
        QTest::newRow("no-break and thin spaces") << QString(QChar(0x00A0)) + QChar(0x2009) << true;
        QTest::newRow("line breaks and a tab") << "\r\n\t\n" << true;
        QTest::newRow("one letter") << " م " << false;
        QTest::newRow("a digit") << "0" << false;
    }
    void blank()
    {
        QFETCH(QString, typed);
        QFETCH(bool, blank);
        QCOMPARE(registration::isBlank(typed), blank);
    }

    // The limits keep every value a short string of the .sav file: 255 bytes of UTF-8 at most,
    // three to a character at worst; and they leave room for any real name.
    void limitsFitAShortSavString()
    {
        // 255 / 3 = 85 is the highest limit that passes.
        for (Field f : {Field::Code, Field::FirstName, Field::LastName, Field::Sex, Field::Age, Field::Marital,
                        Field::Education, Field::Date, Field::Time})
            QVERIFY(registration::maxLength(f) * 3 <= 255);
        for (Field f : {Field::FirstName, Field::LastName, Field::Education})
            QVERIFY(registration::maxLength(f) >= 50);
        // The match is by code point: this notice has the Arabic yeh (U+064A), so retyping it with
        // the Persian one would fail.
        QCOMPARE(registration::blankNotice(Field::FirstName), QString("نام آزمودني را وارد کنيد"));
        QVERIFY(registration::blankNotice(Field::Date).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubjectText)
#include "test_subjecttext.moc"

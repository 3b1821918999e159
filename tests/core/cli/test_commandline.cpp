/*
 * Checks how command line arguments become an action, option values and an error text, and how the
 * help and version texts are put together. The table feeds one argument list per row to parse with
 * the common options; the later tests add options of their own and vary the program name.
 */
#include "commandline.h"

#include <QTest>

using namespace darvel::cli;

// QFETCH and addColumn carry values through QVariant, which has to know the enum as a metatype.
Q_DECLARE_METATYPE(Parsed::Action)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void argumentsAreRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Parsed::Action>("action");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("error");
        using A = Parsed::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << QString() << QString();
        QTest::newRow("data and folder") << QStringList{"--data", "/srv/clinic"} << A::Run << "/srv/clinic"
                                         << QString();
        QTest::newRow("data=folder") << QStringList{"--data=/srv/a b"} << A::Run << "/srv/a b" << QString();
        QTest::newRow("version") << QStringList{"--version"} << A::Version << QString() << QString();
        QTest::newRow("help") << QStringList{"--help"} << A::Help << QString() << QString();
        // The wrong option comes first, so parse may not settle on the error as soon as it meets
        // one; a later --help still wins and the error stays empty.
        QTest::newRow("help wins over a wrong option")
            << QStringList{"--nonsense", "--help"} << A::Help << QString() << QString();
        // The folder is kept even though the action is not Run.
        QTest::newRow("version with data") << QStringList{"--data", "x", "--version"} << A::Version << "x" << QString();
        QTest::newRow("unknown option") << QStringList{"--nonsense"} << A::Error << QString()
                                        << "unknown option '--nonsense'";
        QTest::newRow("data without folder")
            << QStringList{"--data"} << A::Error << QString() << "option '--data' needs a FOLDER";
        // An empty value after the equals sign counts as a missing one, with the same message as
        // no value at all.
        QTest::newRow("data with empty folder")
            << QStringList{"--data="} << A::Error << QString() << "option '--data' needs a FOLDER";
        QTest::newRow("value for a flag")
            << QStringList{"--version=2"} << A::Error << QString() << "option '--version' takes no value";
        QTest::newRow("stray argument") << QStringList{"file.mdb"} << A::Error << QString()
                                        << "unexpected argument 'file.mdb'";
        // Only two dashes start an option, so -v is refused as a stray argument and not as an
        // unknown option.
        QTest::newRow("single dash") << QStringList{"-v"} << A::Error << QString() << "unexpected argument '-v'";
    }
    void argumentsAreRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Parsed::Action, action);
        QFETCH(QString, data);
        QFETCH(QString, error);
        const Parsed p = parse(arguments, commonOptions());
        QCOMPARE(p.action, action);
        // Null and empty strings compare equal in Qt, so a row with QString() accepts either for
        // an option that was not given.
        QCOMPARE(p.value("data"), data);
        QCOMPARE(p.error, error);
    }

    void anAddedOptionIsReadAndListed()
    {
        Program program{"Darvel", "summary", commonOptions()};
        // The second field names the value in the help. Left empty, as for history, it makes the
        // option a flag that is asked for with isSet.
        program.options << Option{"export", "FILE", "write every subject to FILE"}
                        << Option{"history", {}, "with history"};
        const Parsed p = parse({"--export", "out.csv", "--history"}, program.options);
        QCOMPARE(p.action, Parsed::Action::Run);
        QCOMPARE(p.value("export"), QString("out.csv"));
        QVERIFY(p.isSet("history"));
        const QString help = helpText(program);
        QVERIFY(help.startsWith("Usage: Darvel [OPTION]...\nsummary\n"));
        // The space after --help, --history and --version shows that the name ends there, with no
        // value name attached to it.
        for (const char* line : {"  --data FOLDER", "  --export FILE", "  --help ", "  --history ", "  --version "})
            QVERIFY2(help.contains(line), line);
    }

    void versionNamesTheProgram()
    {
        // The main program's name stands alone before the version; any other program, like the two
        // below, is followed by the main name and version in brackets.
        QCOMPARE(versionText({"Darvel", {}, {}}), QString("Darvel 2.3"));
        QCOMPARE(versionText({"logostore", {}, {}}), QString("logostore (Darvel 2.3)"));
        QCOMPARE(versionText({"Darvelshupdate", {}, {}}), QString("Darvelshupdate (Darvel 2.3)"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"

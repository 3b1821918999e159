/*
 * Checks that a picture kept on disk by artwork::cachedPicture equals the drawn one, and that a
 * bad or unsuitable file leads to a new drawing. The drawing callback raises m_drawn, so an
 * unchanged count means that the picture was read back. initTestCase points XDG_CACHE_HOME at a
 * temporary folder, and init removes the sample file and resets the count, so the tests do not
 * depend on each other. The last test follows the same path through the main window's own
 * pictures.
 */
#include "artwork.h"
#include "fixture.h"
#include "frm1.h"
#include "picturecache.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace darvel;

namespace {
// Brings drawn and loaded pictures to one pixel format, so that comparing them compares pixels and
// not the way they are stored.
QImage pixelsOf(const QPixmap& pm)
{
    return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage iconOf(mainwindow::Frm1* w, const char* name)
{
    const QIcon icon = w->findChild<QPushButton*>(name)->icon();
    // Asks for a size the icon really holds, which avoids scaling; value(0) gives an invalid size
    // instead of failing when the list is empty.
    return pixelsOf(icon.pixmap(icon.availableSizes().value(0)));
}
QImage pictureOf(mainwindow::Frm1* w, const char* name)
{
    return pixelsOf(w->findChild<QLabel*>(name)->pixmap());
}
} // namespace

class TestPictureCache : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;
    int m_drawn = 0;

    QPixmap draw()
    {
        ++m_drawn;
        return artwork::banner(QSize(240, 40), QStringLiteral("https://example.org/"));
    }
    // The file path depends on the name alone, so asking with another key meets the same file.
    QPixmap picture(const QByteArray& key = "k")
    {
        return artwork::cachedPicture(QStringLiteral("sample"), key, [this] { return draw(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
    }
    void init()
    {
        QFile::remove(artwork::cachedPicturePath(QStringLiteral("sample")));
        m_drawn = 0;
    }

    void keptPictureIsReadAsDrawn()
    {
        const QImage drawn = pixelsOf(picture());
        QCOMPARE(m_drawn, 1);
        QVERIFY(QFile::exists(artwork::cachedPicturePath(QStringLiteral("sample"))));
        const QPixmap kept = picture();
        QCOMPARE(m_drawn, 1);
        QCOMPARE(pixelsOf(kept), drawn);
        // This direct draw() raises m_drawn once more, which does no harm because the count has
        // already been checked.
        QCOMPARE(kept.devicePixelRatio(), draw().devicePixelRatio());
    }

    void damagedOrOtherPictureIsDrawnAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("one pixel changed") << "pixel";
        QTest::newRow("not a picture") << "garbage";
        QTest::newRow("kept for another key") << "key";
    }
    void damagedOrOtherPictureIsDrawnAgain()
    {
        QFETCH(QString, damage);
        const QImage drawn = pixelsOf(picture());
        const QString path = artwork::cachedPicturePath(QStringLiteral("sample"));
        QFile f(path);
        // ReadWrite does not truncate, so the whole kept file can be read before it is damaged.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray data = f.readAll();
        if (damage == "missing") {
            f.remove();
        } else {
            // The "key" row matches none of these cases: its file stays intact and only the later
            // request differs.
            if (damage == "empty")
                data.clear();
            else if (damage == "cut")
                data.chop(100);
            else if (damage == "pixel")
                data[data.size() - 2] = char(data[data.size() - 2] ^ 0x40);
            else if (damage == "garbage")
                data = QByteArray(data.size(), 'x');
            if (damage != "key") {
                // After readAll the position is at the end; shrinking to 0 also moves it back to
                // the start, so the write leaves no gap.
                f.resize(0);
                f.write(data);
            }
            f.close();
        }
        // Forgets the first drawing, so that 1 below means exactly one redraw.
        m_drawn = 0;
        const QPixmap again = picture(damage == "key" ? "another" : "k");
        QCOMPARE(m_drawn, 1);
        // draw() does not use the key, so the pixels match for "another" as well.
        QCOMPARE(pixelsOf(again), drawn);
        // The fresh picture replaced the bad one.
        picture(damage == "key" ? "another" : "k");
        QCOMPARE(m_drawn, 1);
    }

    void cacheFolderThatCannotBeWrittenOnlyDrawsEveryTime()
    {
        QTemporaryDir other;
        const QString blocked = other.filePath("file");
        QFile block(blocked);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        // The cache home is now a regular file, so no folder can be made beneath it.
        qputenv("XDG_CACHE_HOME", blocked.toLocal8Bit());
        const QImage first = pixelsOf(picture());
        const QImage second = pixelsOf(picture());
        // Restored before the checks, since a failing one returns at once and would leave later
        // tests with the blocked path.
        qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
        QCOMPARE(m_drawn, 2);
        QCOMPARE(second, first);
    }

    // The main window's help icon, banner and decoration are the same picture whether drawn or
    // read back.
    void mainWindowPicturesAreTheSameFromTheCache()
    {
        DataFolderFixture f;
        // Removes the three files so that the first window has to draw; the second then finds what
        // the first one kept.
        for (const char* name : {"help", "banner", "decoration"})
            QFile::remove(artwork::cachedPicturePath(QString::fromLatin1(name)));
        auto* drawn = mainwindow::showMainWindow();
        const QImage help = iconOf(drawn, "CmdHelp");
        const QImage banner = iconOf(drawn, "Picture1");
        const QImage decoration = pictureOf(drawn, "Picture2");
        delete drawn;
        for (const char* name : {"help", "banner", "decoration"})
            QVERIFY(QFile::exists(artwork::cachedPicturePath(QString::fromLatin1(name))));
        QCOMPARE(help, pixelsOf(artwork::helpIcon()));

        auto* kept = mainwindow::showMainWindow();
        QCOMPARE(iconOf(kept, "CmdHelp"), help);
        QCOMPARE(iconOf(kept, "Picture1"), banner);
        QCOMPARE(pictureOf(kept, "Picture2"), decoration);
        // Two null images compare equal, so this rules out a match between missing pictures.
        QVERIFY(!decoration.isNull());
        delete kept;
    }
};

QTEST_MAIN(TestPictureCache)
#include "test_picturecache.moc"

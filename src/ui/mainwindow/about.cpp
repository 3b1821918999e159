/*
 * Shows a frameless panel with contact lines that scroll upwards and a credit text that closes up
 * letter by letter. Four labels carry a longer list of lines: one that reaches the top goes back
 * to the bottom with the next line. Three timers drive the scrolling, the colours and the credit
 * independently, and they start last in the constructor because their slots use the labels, the
 * counter and the search text set up before.
 */
#include "about.h"

#include "artwork.h"
#include "inifile.h"
#include "persian.h"
#include "ui.h"

#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

namespace darvel::mainwindow {

namespace {
// Drops the scheme and every trailing slash for display. An address that holds nothing else comes
// out empty, and line() then leaves out its label too.
QString bareAddress(QString address)
{
    for (const char* scheme : {"https://", "http://"})
        if (address.startsWith(QLatin1String(scheme)))
            address = address.mid(int(qstrlen(scheme)));
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

// A value of nothing but spaces gives an empty line, not a label with nothing behind it. The value
// is isolated so that left-to-right text keeps its order beside the right-to-left label.
QString line(const QString& label, const QString& value)
{
    return value.trimmed().isEmpty() ? QString() : label + base::isolate(value.trimmed());
}

// The panel is dark blue whatever the theme: a colour of the animation is lifted until it
// reads on it.
QColor readable(const QColor& c)
{
    // Lightness runs from 0 to 255. Dark blue (0, 0, 128) has 64 and is lifted to 150 + 64 / 3 =
    // 171, while black becomes a grey of 150. Hue and saturation are kept.
    const QColor hsl = c.toHsl();
    return hsl.lightness() >= 150 ? c : QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), 150 + hsl.lightness() / 3);
}
} // namespace

// The list has the same length whatever the settings hold. The constructor and scrollTick() pick
// lines by position, so adding or removing one also means changing the point where scrollTick()
// starts over.
QStringList About::aboutLines()
{
    // The settings are read from the process's current directory.
    const store::IniSettings ini = store::IniSettings::load(QDir::currentPath());
    return {
        QStringLiteral("نام نرم افزار:"),
        QStringLiteral("پرسش‌نامه‌ی افسردگی دارول، فرم کوتاه ۱۳ سؤالی"),
        QStringLiteral("برنامه‌نویسی: گروه نرم‌افزاری دارول"),
        // The maker's contact data come from darvel.ini; an unset one is an empty line.
        line(QStringLiteral("تلفن: "), base::displayDigits(ini.phone)),
        line(QStringLiteral("پست الکترونیک: "), ini.email),
        line(QStringLiteral("وب‌سایت: "), bareAddress(ini.webSite)),
        line(QStringLiteral("فروشگاه: "), bareAddress(ini.shop)),
        line(QStringLiteral("کانال تلگرام: "), ini.channelHandle),
        QString(),
        QString(),
        QString(),
    };
}

QString About::spreadCredit()
{
    // Three spaces follow each character and the last three are trimmed off: 42 characters leave
    // 41 gaps, or 123 spaces, for creditTick() to take out.
    const QString sentence = QStringLiteral("Designed.and.programmed.by.Darvel.Software");
    QString spread;
    for (const QChar c : sentence)
        spread += c + QStringLiteral("   ");
    return spread.trimmed();
}

About::About(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(8430), shell::twips(7200));
    shell::placeAt(this, 1100, 1200);

    auto* background = new QLabel(this);
    const QPixmap art = artwork::aboutBackground();
    // Scaled to device pixels and then marked with the ratio, so the picture fills the panel
    // exactly and stays sharp on a high-density screen.
    QPixmap scaled = art.scaled(size() * art.devicePixelRatio(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(art.devicePixelRatio());
    background->setPixmap(scaled);
    background->setGeometry(rect());

    QFont font(QStringLiteral("Arial"), 15);
    font.setPointSizeF(15.75);
    font.setBold(true);
    m_lines = aboutLines();
    // One size for every line, the largest at which the longest line fits the panel.
    const int width = shell::twips(7830);
    // The font carries over from line to line, so it can only shrink and ends at the size the
    // widest line needs. Half-point steps from 15.75 stop at 7.75 at the latest.
    for (const QString& text : m_lines)
        while (font.pointSizeF() > 8 && QFontMetrics(font).horizontalAdvance(text) > width - 8)
            font.setPointSizeF(font.pointSizeF() - 0.5);
    // The theme's colours are for its own windows; this panel keeps its dark blue.
    setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(m_lines.at(i), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setFont(font);
        l->setAlignment(shell::rightEdge | Qt::AlignVCenter);
        l->setLayoutDirection(Qt::RightToLeft);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setGeometry(shell::twips(300), shell::twips(m_tops[i]), shell::twips(7830), shell::twips(500));
        m_labels[i] = l;
        setLineColour(i, QColor(255, 246, 214));
    }
    // Counts the lines already handed out: 0 to 3 are on the labels, so the next label to wrap
    // takes index 4.
    m_counter = 4;

    m_credit = shell::lineEdit(this, QStringLiteral("Text1"), spreadCredit(), {600, 6000, 7230, 360});
    m_credit->setReadOnly(true);
    m_credit->setAlignment(Qt::AlignCenter);
    m_credit->setLayoutDirection(Qt::LeftToRight);
    m_credit->setStyleSheet(QStringLiteral("QLineEdit { color: #1a3cc8; background: #c8c8c8; border: none; }"));
    // The first pass of creditTick() replaces a space with nothing, which removes it.
    m_search = QStringLiteral(" ");
    m_replacement = QString();

    auto* exit = shell::button(this, QStringLiteral("Command1"), QStringLiteral("خروج"), {3615, 6480, 1200, 400});
    exit->setStyleSheet(QStringLiteral("QPushButton { background: #ffb0b0; color: #400000; border: 1px solid #a05a5a;"
                                       " border-radius: 6px; padding: 4px 12px; }"
                                       "QPushButton:hover { background: #ffc4c4; }"
                                       "QPushButton:pressed { background: #f29a9a; }"
                                       "QPushButton:focus { border: 2px solid #400000; }"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* colours = new QTimer(this);
    colours->setObjectName(QStringLiteral("Timer1"));
    colours->setInterval(700);
    connect(colours, &QTimer::timeout, this, &About::colourTick);
    auto* scrolling = new QTimer(this);
    scrolling->setObjectName(QStringLiteral("Timer10"));
    scrolling->setInterval(55);
    connect(scrolling, &QTimer::timeout, this, &About::scrollTick);
    auto* credit = new QTimer(this);
    credit->setObjectName(QStringLiteral("Timer3"));
    credit->setInterval(1);
    connect(credit, &QTimer::timeout, this, &About::creditTick);
    colours->start();
    scrolling->start();
    credit->start();
}

void About::scrollTick()
{
    // At most one label wraps per tick. From 5700 it takes 314 steps of 15 to get to 990, about 17
    // seconds at 55 ms a step.
    for (int i = 0; i < 4; ++i) {
        if (m_tops[i] <= 1000) {
            m_tops[i] = 7200 - 1500;
            ++m_counter;
            m_labels[i]->setText(m_lines.value(m_counter - 1));
            break;
        }
    }
    // After index 8, an empty line, the next label to wrap starts again at index 0, so one blank
    // parts the end of the list from its beginning.
    if (m_counter == 9)
        m_counter = 0;
    for (int i = 0; i < 4; ++i) {
        // Positions are kept in twips and converted afresh at each move, so rounding to pixels
        // does not add up.
        m_tops[i] -= 15;
        m_labels[i]->move(m_labels[i]->x(), shell::twips(m_tops[i]));
    }
}

void About::colourTick()
{
    static const QColor classic[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                       {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                       {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                       {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    // The index moves in steps of two, so after a return to 0 it visits the even entries up to 14;
    // 16 then brings it back to 0.
    if (m_colourIndex > 15)
        m_colourIndex = 0;
    setLineColour(0, readable(classic[m_colourIndex]));
    m_colourIndex += 2;
    auto* rng = QRandomGenerator::global();
    auto channel = [rng] { return int(std::lround(rng->generateDouble() * 255)); };
    // The third label gets a random colour while the second and fourth keep their cream. Colours
    // belong to the label and stay when its text changes.
    setLineColour(2, readable(QColor(channel(), channel(), channel())));
}

void About::setLineColour(int line, const QColor& colour)
{
    // A colour of its own in a style sheet: the theme's label colour would win over a palette.
    m_labels[line]->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(colour.name()));
    m_labels[line]->setProperty("colour", colour);
}

void About::creditTick()
{
    // An empty search text would be found at position 0 on every tick, and the replacement would
    // be inserted without end.
    if (m_search.isEmpty() || m_search == m_replacement)
        return;
    QString text = m_credit->text();
    const int at = text.indexOf(m_search);
    // Once the spaces are gone the dots are turned into spaces, one per tick. These new spaces
    // stay because the search is now for dots; when none are left, this branch sets the same pair
    // again and the text no longer changes.
    if (at < 0) {
        m_search = QStringLiteral(".");
        m_replacement = QStringLiteral(" ");
        return;
    }
    text.replace(at, m_search.size(), m_replacement);
    m_credit->setText(text);
}

void About::keyPressEvent(QKeyEvent* event)
{
    // The panel has no title bar to close it by, so Escape leaves the same way as the exit button.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace darvel::mainwindow

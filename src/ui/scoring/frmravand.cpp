#include "frmravand.h"

#include "contrast.h"
#include "persiantext.h"
#include "progresschart.h"
#include "subjecttext.h"
#include "tableview.h"
#include "theme.h"
#include "ui.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace darvel::scoring {

FrmRavand::FrmRavand(const QString& code, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRavand"));
    setWindowTitle(QStringLiteral("روند تغییرات آزمودنی"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    resize(shell::twips(13800), shell::twips(11400));

    QString error;
    m_entries = record::entries(code, &error);

    auto* layout = new QVBoxLayout(this);
    store::TableView subject(store::Db::Main, QStringLiteral("IDE"));
    subject.filterByCode(code);
    // A name stored before the limits is cut at its end, and whatever is left wraps: the
    // window keeps its size and its place on the screen.
    using registration::Field;
    auto* who =
        new QLabel(QStringLiteral("آزمودنی: %1 %2 (کد %3)")
                       .arg(registration::shownText(Field::FirstName, subject.text(QStringLiteral("FName"))),
                            registration::shownText(Field::LastName, subject.text(QStringLiteral("LName"))),
                            base::isolateAsWritten(base::displayDigits(registration::shownText(Field::Code, code)))),
                   this);
    who->setObjectName(QStringLiteral("LabelSubject"));
    who->setWordWrap(true);
    layout->addWidget(who);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("LabelNoHistory"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    QFont big = m_notice->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_notice->setFont(big);
    layout->addWidget(m_notice, 1);

    m_chart = newProgressView(this);
    m_chart->setMinimumHeight(shell::twips(5700));
    layout->addWidget(m_chart, 3);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("GridRavand"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 2);

    auto* close = new QPushButton(QStringLiteral("خروج"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignLeft);

    if (!error.isEmpty())
        m_notice->setText(
            QStringLiteral("نوبت‌های آزمون این آزمودنی خوانده نشد: %1").arg(error));
    else if (m_entries.isEmpty())
        m_notice->setText(QStringLiteral(
            "برای این آزمودنی هنوز هیچ نوبت نمره‌گذاری ثبت نشده است."));
    m_notice->setVisible(!m_notice->text().isEmpty());
    m_chart->setVisible(!m_entries.isEmpty());
    m_table->setVisible(!m_entries.isEmpty());

    shell::placeAt(this, 1500, 600);
    store::TableView theme(store::Db::Main, QStringLiteral("Theme"));
    themes::ApplyTheme(this, theme.text(QStringLiteral("TH")));
    // The chart and the table's warning colours take a dark or light look after the theme
    // just applied.
    m_table->ensurePolished();
    const QColor base = m_table->palette().color(QPalette::Base);
    const bool dark = base.lightness() < 128;
    fillTable(base);
    // The chart lays its axes out whenever its view changes size: the window's layout is
    // settled first, so that it does so once, at the size it is shown at.
    ensurePolished();
    layout->activate();
    showProgress(m_chart, m_entries, dark);
}

namespace {
// The first of a colour's shades, from deep to pale, that reads on the table's ground.
QColor readableOn(const QColor& ground, const QList<QColor>& shades)
{
    for (const QColor& shade : shades)
        if (artwork::contrastRatio(shade, ground) >= 4.5)
            return shade;
    return ground.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}
} // namespace

void FrmRavand::fillTable(const QColor& ground)
{
    const QColor worse =
        readableOn(ground, {QColor(190, 0, 0), QColor(230, 60, 60), QColor(255, 130, 120), QColor(255, 185, 175)});
    const QColor better =
        readableOn(ground, {QColor(0, 120, 50), QColor(40, 160, 80), QColor(110, 220, 140), QColor(170, 240, 190)});
    const QStringList headers{QStringLiteral("تاریخ و ساعت"),         QStringLiteral("نمره کل"),
                              QStringLiteral("درجه افسردگی"),         QStringLiteral("تغییر از نوبت پیش"),
                              QStringLiteral("تغییر از نخستین نوبت"), QStringLiteral("تغییر درجه"),
                              QStringLiteral("نیاز به توجه")};
    const QVector<record::ChangeRow> rows = record::changeRows(m_entries);
    m_table->setColumnCount(headers.size());
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const record::ChangeRow& row = rows.at(r);
        const QStringList cells{base::displayDigits(row.date + QStringLiteral("   ") + row.time.left(5)),
                                base::displayNumber(row.total),
                                row.band,
                                base::displayDigits(record::pointsText(row.fromPrevious)),
                                base::displayDigits(record::pointsText(row.fromFirst)),
                                row.bandChange,
                                row.flag ? QStringLiteral("دارد") : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c != 2 && c != 5)
                item->setTextAlignment(Qt::AlignCenter);
            if (c == 6 && row.flag)
                item->setForeground(worse);
            if (c == 5 && row.bandDirection != 0)
                item->setForeground(row.bandDirection > 0 ? worse : better);
            m_table->setItem(r, c, item);
        }
    }
    // The band change in words is the one long text: it takes the width the others leave and
    // wraps inside it, so every column stays in view.
    // Measured once per different text, not once per cell: a subject's dates differ, but the
    // bands, their changes and the points repeat, and every cell shaped costs. Only the width
    // of the band change, which wraps, sets how tall the rows are.
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < headers.size(); ++c) {
        if (c == 5)
            continue;
        int width = header->sectionSizeHint(c);
        QSet<QString> measured;
        for (int r = 0; r < rows.size(); ++r) {
            const QModelIndex index = m_table->model()->index(r, c);
            const QString text = index.data().toString();
            if (!measured.contains(text)) {
                measured.insert(text);
                width = qMax(width, m_table->sizeHintForIndex(index).width());
            }
        }
        header->resizeSection(c, width);
    }
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->setWordWrap(true);
    connect(header, &QHeaderView::sectionResized, m_table, [this](int column) {
        if (column == 5)
            fitRows();
    });
    fitRows();
    if (!rows.isEmpty())
        m_table->scrollToBottom();
}

// Rows with the same band and band change are as tall as each other: one of them is measured.
void FrmRavand::fitRows()
{
    QHash<QString, int> heights;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QString key = m_table->item(r, 2)->text() + QChar(0) + m_table->item(r, 5)->text();
        if (auto known = heights.constFind(key); known != heights.constEnd()) {
            m_table->setRowHeight(r, *known);
        } else {
            m_table->resizeRowToContents(r);
            heights.insert(key, m_table->rowHeight(r));
        }
    }
}

void FrmRavand::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace darvel::scoring

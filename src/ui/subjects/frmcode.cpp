#include "frmcode.h"

#include "distinctvalues.h"
#include "history.h"
#include "memoryback.h"
#include "persian.h"
#include "reportsmodule.h"
#include "rownumberheader.h"
#include "savingplace.h"
#include "serverconnection.h"
#include "theme.h"
#include "ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace darvel::subjects {

namespace {
const QString exportFolderKey = QStringLiteral("subjects/exportFolder");

// A name list filled the first time it is used (opened, or entered to type into), so the
// window opens quickly on a large table; typing offers the names that begin so.
class NameList final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> fill;
    bool filled = false;
    void ensureFilled()
    {
        if (!filled && fill) {
            filled = true;
            fill();
        }
    }
    void showPopup() override
    {
        ensureFilled();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        ensureFilled();
        QComboBox::focusInEvent(event);
    }
};
const QStringList gridFields{QStringLiteral("Code"), QStringLiteral("FName"), QStringLiteral("LName"),
                             QStringLiteral("Group")};
} // namespace

SubjectGridModel::SubjectGridModel(store::TableView* view, QObject* parent)
    : QAbstractTableModel(parent), m_view(view), m_rows(view, gridFields), m_counter(new store::RowCounter(this)),
      m_markers(new QTimer(this))
{
    connect(m_counter, &store::RowCounter::counted, this, [this](int rows) {
        if (m_counting) // not counted here already
            counted(rows);
    });
    // Markers for the places deep in the table are found a few milliseconds at a time while
    // the window waits for the user, from a moment after the grid has shown its rows.
    m_markers->setSingleShot(false);
    connect(m_markers, &QTimer::timeout, this, [this] {
        m_markers->setInterval(0);
        if (!m_rows.findMarkers(3))
            m_markers->stop();
    });
}

void SubjectGridModel::reload()
{
    m_markers->stop();
    beginResetModel();
    // On a server the count is a statement there like any other; a file's is counted on a
    // thread of its own while the grid shows its first rows.
    const bool onServer = store::isOnServer(m_view->db());
    const bool whole = m_rows.reset(onServer);
    endResetModel();
    m_counting = !whole;
    if (whole)
        counted(m_rows.count());
    else
        m_counter->start(*m_view);
}

void SubjectGridModel::settleCount()
{
    if (m_counting)
        counted(m_view->rowCount());
}

void SubjectGridModel::counted(int rows)
{
    m_counting = false;
    if (rows < 0) // not counted on a connection of its own: then on the program's
        rows = m_view->rowCount();
    if (rows > m_rows.count()) {
        beginInsertRows({}, m_rows.count(), rows - 1);
        m_rows.setCount(rows);
        endInsertRows();
    } else if (rows < m_rows.count()) {
        beginRemoveRows({}, rows, m_rows.count() - 1);
        m_rows.setCount(rows);
        endRemoveRows();
    }
    if (!m_rows.markersComplete()) {
        m_markers->setInterval(100);
        m_markers->start();
    }
}

int SubjectGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int SubjectGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant SubjectGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The code in the reader's digits; it is stored, looked up and typed in either kind as ASCII.
    const QString value = m_rows.row(index.row()).value(index.column());
    return index.column() == 0 ? base::displayDigits(value) : value;
}

QVariant SubjectGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return base::displayNumber(section + 1);
    static const char* const headers[] = {"کد", "نام", "نام خانوادگي", "گروه"};
    return section >= 0 && section < 4 ? QString::fromUtf8(headers[section]) : QVariant();
}

FrmCode::FrmCode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCode"));
    setWindowTitle(QStringLiteral("کد آزمودني"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(10500), shell::twips(6600));

    m_themeView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Theme"));
    m_listView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("IDE"));
    // The rows are read, and a large table's count begun, before the controls are built.
    m_model = new SubjectGridModel(m_listView.get(), this);
    m_model->reload();
    // The views a deletion works on are opened by the first deletion.
    // The theme goes on before the controls exist, so each is styled once as it is first
    // shown instead of again when the window's style sheet changes.
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));

    auto* root = new QGridLayout(this);
    auto* gridBox = new QGroupBox(QStringLiteral("مشخصات آزمودني"), this);
    auto* gridLayout = new QVBoxLayout(gridBox);
    m_grid = new QTableView(gridBox);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    auto* rowNumbers = new RowNumberHeader(m_grid);
    rowNumbers->setSectionsClickable(true); // as the grid's own header
    rowNumbers->setHighlightSections(true);
    m_grid->setVerticalHeader(rowNumbers);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move in the grid; Tab goes on to the boxes and buttons beside it.
    m_grid->setTabKeyNavigation(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->installEventFilter(this);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // The four columns share the grid's width, so there is never anything to scroll sideways.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* columns = m_grid->horizontalHeader();
    columns->setSectionResizeMode(0, QHeaderView::Fixed);
    columns->setSectionResizeMode(1, QHeaderView::Stretch);
    columns->setSectionResizeMode(2, QHeaderView::Stretch);
    columns->setSectionResizeMode(3, QHeaderView::Fixed);
    m_grid->setColumnWidth(0, 80);
    m_grid->setColumnWidth(3, 60);
    gridLayout->addWidget(m_grid);
    root->addWidget(gridBox, 0, 0, 4, 1);
    root->setColumnStretch(0, 3);

    auto* side = new QGridLayout;
    auto combo = [&](const char* name, const char* label, int row) {
        auto* c = new NameList(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setCompleter(nullptr);
        c->setInsertPolicy(QComboBox::NoInsert);
        auto* caption = new QLabel(this);
        shell::setPersianText(caption, QString::fromUtf8(label));
        caption->setBuddy(c);
        c->setAccessibleName(QString::fromUtf8(label).remove(u':').trimmed());
        c->setMinimumWidth(shell::twips(2400));
        side->addWidget(caption, row, 0);
        side->addWidget(c, row, 1);
        return c;
    };
    m_first = combo("DataCombo6", " :نام ", 0);
    m_last = combo("DataCombo1", " :نام خانوادگي", 1);
    m_group = combo("Combo3", " :گروه", 2);
    m_group->addItems({"A", "B", "C", "D", "E", "F", "G"});
    m_group->setCurrentIndex(-1);
    m_group->setEditText(QString());
    m_flagged = new QCheckBox(QStringLiteral("فقط نیازمند توجه"), this);
    m_flagged->setObjectName(QStringLiteral("CheckAttention"));
    side->addWidget(m_flagged, 3, 0, 1, 2);
    root->addLayout(side, 0, 1);

    auto* frame = new QGroupBox(QStringLiteral("حذف کردن آزمودني"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* fl = new QVBoxLayout(frame);
    auto* codeCaption = new QLabel(frame);
    shell::setPersianText(codeCaption, QStringLiteral("کد آزمودني را وارد کنيد"));
    fl->addWidget(codeCaption);
    m_code = new QLineEdit(frame);
    m_code->setObjectName(QStringLiteral("Text5"));
    m_code->setAccessibleName(QStringLiteral("کد آزمودني"));
    codeCaption->setBuddy(m_code);
    m_code->setAlignment(Qt::AlignCenter);
    fl->addWidget(m_code);
    auto* remove = new QPushButton(QStringLiteral("حذف "), frame);
    remove->setObjectName(QStringLiteral("Command2"));
    remove->setAutoDefault(false);
    fl->addWidget(remove);
    root->addWidget(frame, 1, 1);

    auto* exportBox = new QGroupBox(QStringLiteral("خروجی فهرست"), this);
    exportBox->setObjectName(QStringLiteral("FrameExport"));
    auto* el = new QVBoxLayout(exportBox);
    m_history = new QCheckBox(QStringLiteral("هر نوبت یک ردیف"), exportBox);
    m_history->setObjectName(QStringLiteral("CheckHistory"));
    el->addWidget(m_history);
    auto* exportButton = new QPushButton(QStringLiteral("ذخیره‌ی فهرست…"), exportBox);
    exportButton->setObjectName(QStringLiteral("CommandExport"));
    exportButton->setAutoDefault(false);
    exportButton->setToolTip(
        QStringLiteral("آنچه فهرست نشان می‌دهد، در قالب CSV، اکسل یا SPSS"));
    m_flagged->setToolTip(QStringLiteral(
        "آزمودنی‌هایی که پاسخشان در آخرین نمره‌گذاری همین امروز به بررسی درمانگر نیاز دارد"));
    el->addWidget(exportButton);
    root->addWidget(exportBox, 2, 1);
    connect(exportButton, &QPushButton::clicked, this, &FrmCode::exportList);
    connect(m_flagged, &QCheckBox::toggled, this, &FrmCode::narrowToFlagged);

    auto* exit = new QPushButton(QStringLiteral("خروج"), this);
    exit->setObjectName(QStringLiteral("Command6"));
    exit->setAutoDefault(false);
    root->addWidget(exit, 3, 1, Qt::AlignBottom);

    connect(m_group, &QComboBox::editTextChanged, this, [this] { narrow(QStringLiteral("Group"), m_group); });
    connect(m_last, &QComboBox::editTextChanged, this, [this] { narrow(QStringLiteral("LName"), m_last); });
    connect(m_first, &QComboBox::editTextChanged, this, [this] { narrow(QStringLiteral("FName"), m_first); });
    connect(remove, &QPushButton::clicked, this, &FrmCode::deleteSubject);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // The list's view has just found its first row, as every view does when it is opened.
    shell::placeAt(this, 2340, 765);
    for (QComboBox* list : {m_first, m_last})
        static_cast<NameList*>(list)->fill = [this] { fillNameLists(); };
    showFirstRow();
}

FrmCode::~FrmCode()
{
    // The grid, its rows and the views go first, so that what they held is given back now.
    delete m_grid;
    delete m_model;
    m_listView.reset();
    m_lookupView.reset();
    m_answerView.reset();
    base::giveMemoryBack();
}

int FrmCode::gridRows() const
{
    return m_model->rowCount();
}

void FrmCode::fillNameLists()
{
    // Both lists offer each name of the subjects once, in the order of its first appearance.
    const QStringList first = store::distinctValues(store::Db::Main, QStringLiteral("IDE"), QStringLiteral("FName"));
    const QStringList last = store::distinctValues(store::Db::Main, QStringLiteral("IDE"), QStringLiteral("LName"));
    m_bookkeeping = true;
    for (auto [box, names] : {std::pair{m_first, &first}, std::pair{m_last, &last}}) {
        const QString text = box->currentText();
        auto* model = new QStringListModel(*names, box);
        box->setModel(model); // the combo box deletes the model it owned before
        auto* completer = new QCompleter(model, box);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        box->setCompleter(completer);
        box->setCurrentIndex(-1);
        box->setEditText(text);
        static_cast<NameList*>(box)->filled = true;
    }
    m_bookkeeping = false;
}

void FrmCode::rebind()
{
    m_model->reload();
    showFirstRow();
}

void FrmCode::showFirstRow()
{
    // The keys move from the first row: without a current row the grid takes Ctrl+End to the
    // first row, and only a second press to the last.
    if (m_model->rowCount() > 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

void FrmCode::narrow(const QString& field, QComboBox* source)
{
    if (m_bookkeeping)
        return;
    // Arabic ي/ك and Persian ی/ک are one letter to the reader: a name is found whichever
    // keyboard typed it, and what is stored stays as it was typed.
    if (field == QLatin1String("Group"))
        m_listView->filterByField(field, source->currentText());
    else
        m_listView->filterByAnyOf(field, base::letterVariants(source->currentText()));
    rebind();
    // Emptying the other boxes is bookkeeping only: it narrows nothing.
    m_bookkeeping = true;
    for (QComboBox* other : {m_first, m_last, m_group})
        if (other != source)
            other->setEditText(QString());
    m_flagged->setChecked(false);
    m_bookkeeping = false;
}

void FrmCode::narrowToFlagged(bool on)
{
    if (m_bookkeeping)
        return;
    // Like the other narrowings it replaces the one before; unticked, the list shows everyone.
    if (on)
        m_listView->filterWhere(record::flaggedCondition(), record::flaggedValue());
    else
        m_listView->refresh();
    rebind();
    m_bookkeeping = true;
    for (QComboBox* other : {m_first, m_last, m_group})
        other->setEditText(QString());
    m_bookkeeping = false;
}

void FrmCode::exportList()
{
    QString path =
        shell::saveFileName(this, QStringLiteral("ذخیره‌ی فهرست آزمودنی‌ها"),
                            QDir(saving::savingFolder(exportFolderKey))
                                .filePath(saving::datedFileName(QStringLiteral("فهرست آزمودنی‌ها"),
                                                                QStringLiteral(".xlsx"))),
                            // the pattern isolated, or a Persian name turns it round: "(xlsx.*)"
                            QStringLiteral("اکسل (\u2066*.xlsx\u2069)|*.xlsx|CSV (*.csv)|*.csv|SPSS "
                                           "(*.sav)|*.sav"));
    if (path.isEmpty())
        return;
    if (!record::formatForPath(path))
        path += QStringLiteral(".xlsx");
    if (QFileInfo::exists(path)
        && !shell::askYesNo(this,
                            QStringLiteral("پرونده‌ی «%1» هست. به جای آن نوشته شود؟")
                                .arg(base::isolateAsWritten(QFileInfo(path).fileName())),
                            shell::programTitle(), shell::Icon::Question))
        return;
    record::ExportSelection selection;
    selection.history = m_history->isChecked();
    selection.condition = m_listView->filterCondition();
    selection.value = m_listView->filterValue();
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = reports::exportToFile(path, selection, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        shell::message(this, error, QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    saving::rememberSavingFolder(exportFolderKey, path);
    shell::showNotice(this, QStringLiteral("فهرست با موفقیت ذخیره شد"), 1000);
}

void FrmCode::refreshAll()
{
    // The list shows everyone again, so the attention box no longer narrows it.
    m_bookkeeping = true;
    m_flagged->setChecked(false);
    m_bookkeeping = false;
    m_listView->refresh();
    if (m_lookupView)
        m_lookupView->refresh();
    if (m_answerView)
        m_answerView->refresh();
    rebind();
}

void FrmCode::deleteSubject()
{
    const QString code = base::asciiDigits(m_code->text());
    if (code.isEmpty()) {
        shell::showNotice(this, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"), 1000);
        return;
    }
    if (!m_lookupView) {
        m_lookupView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("IDE"));
        m_answerView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Answer"));
    }
    if (!m_lookupView->filterByCode(code))
        return; // the user has been told why
    if (m_lookupView->isEmpty()) {
        shell::showNotice(this, QStringLiteral("فردي با اين کد وجود ندارد"), 1000);
        m_lookupView->refresh();
        return;
    }
    m_answerView->filterByCode(code);
    if (!shell::askYesNo(this, QStringLiteral("آيا براي حذف کردن مطمئن هستيد؟"), shell::programTitle())) {
        refreshAll();
        return;
    }
    // Both rows go together; a subject whose answer row is missing still goes whole.
    QString error;
    QSqlError failure;
    auto attempt = [&] {
        store::Transaction t(store::Db::Main);
        if (!t.isActive())
            error = t.error();
        bool ok = t.isActive() && m_lookupView->deleteCurrentRow(&error);
        failure = m_lookupView->lastSqlError();
        if (ok && !m_answerView->isEmpty()) {
            ok = m_answerView->deleteCurrentRow(&error);
            failure = m_answerView->lastSqlError();
        }
        ok = ok && record::deleteHistory(code, &error);
        ok = ok && t.commit(&error);
        if (!ok)
            t.rollback();
        return ok;
    };
    bool ok = attempt();
    if (!ok && store::isSerializationFailure(failure)) {
        // Another workstation's write met this one: the same deletion once more.
        m_lookupView->filterByCode(code);
        m_answerView->filterByCode(code);
        ok = !m_lookupView->isEmpty() && attempt();
    }
    if (!ok) {
        refreshAll();
        shell::message(this, QStringLiteral("آزمودنی حذف نشد؛ چیزی تغییر نکرد.\n") + error, QStringLiteral("خطا"),
                       shell::Icon::Warning);
        return;
    }
    shell::showNotice(this, QStringLiteral("حذف با موفقيت انجام گرفت"), 1000);
    m_code->clear();
    m_code->setFocus();
    refreshAll();
    for (QComboBox* list : {m_first, m_last})
        static_cast<NameList*>(list)->filled = false;
}

bool FrmCode::eventFilter(QObject* watched, QEvent* event)
{
    // The end is the last subject even before the count of a large table has come.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) || key->key() == Qt::Key_PageDown)
            m_model->settleCount();
    }
    return QDialog::eventFilter(watched, event);
}

void FrmCode::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Ctrl+Tab leaves a box that keeps Tab for itself elsewhere; here it does what Tab does.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier)) {
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace darvel::subjects

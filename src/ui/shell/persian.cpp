/*
 * Gives the whole application its shared habits from one place. installConventions() puts one
 * event filter on the application, then loads Qt's Persian texts and sets the dialog style.
 * Through that filter Enter presses a focused push button, and each line edit is given a cleaning
 * step for edited text when it is polished, so windows need not ask for either.
 */
#include "persian.h"
#include "dialogstyle.h"
#include "qttranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QTranslator>

namespace darvel::shell {

namespace {
// One filter on the application for the habits every window shares.
class Conventions final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad's Enter carries KeypadModifier and is let through; Enter with Shift, Ctrl
            // or another modifier keeps its usual meaning.
            if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                || (key->modifiers() & ~Qt::KeypadModifier))
                break;
            auto* button = qobject_cast<QAbstractButton*>(watched);
            // Radio buttons and check boxes are QAbstractButtons too, but Enter must not change a
            // choice, so they are left to Qt.
            if (!button || qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
                break;
            if (button->hasFocus() && button->isEnabled() && button->isVisible()) {
                button->click();
                return true;
            }
            break;
        }
        case QEvent::Polish:
            // The print dialog's printer properties are a window of their own, made when asked
            // for: their sizes, margins, priority and time count in the reader's digits too.
            if (watched->inherits("QPrintPropertiesDialog") && !base::latinDigits())
                static_cast<QWidget*>(watched)->setLocale(QLocale(QLocale::Persian, QLocale::Iran));
            // Qt sends Polish before a widget is first shown, which catches edits that Qt's own
            // dialogs create. The property keeps a repeated Polish from connecting the same edit
            // twice.
            if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->property("darvelGuarded").toBool()) {
                edit->setProperty("darvelGuarded", true);
                QPointer<QLineEdit> guarded(edit);
                connect(edit, &QLineEdit::textEdited, edit, [guarded](const QString& text) {
                    // A name pasted over two lines keeps its words apart; a password is taken
                    // as typed, without the line break that often ends a copied one.
                    const bool secret = guarded && guarded->echoMode() != QLineEdit::Normal;
                    const QString clean = secret ? base::withoutControlCharacters(text) : base::asOneLine(text);
                    if (!guarded || clean == text)
                        return;
                    // Taken before setText(), which moves the cursor to the end. If 10 characters
                    // become 8 with the cursor at 10, it goes to 8; qMax stops it at 0 when more
                    // was removed than stood before it.
                    const int cursor = guarded->cursorPosition() - (text.size() - clean.size());
                    QApplication::beep();
                    guarded->setText(clean);
                    guarded->setCursorPosition(qMax(0, cursor));
                    // setText() does not emit textEdited, so listeners would be left with the
                    // uncleaned text. This handler runs again as well, and stops there once
                    // cleaning changes nothing more.
                    emit guarded->textEdited(clean);
                });
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// The label stores the reordered text, so its text() may differ from the string passed in.
void setPersianText(QLabel* label, const QString& text, Qt::Alignment vertical)
{
    label->setText(base::persianOrder(text));
    label->setAlignment(rightEdge | vertical);
}

bool installQtTranslation(QApplication* app)
{
    auto* translator = new PersianQtTranslator(app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // On success the translator lives on as the application's child; if loading or installing
    // fails it is deleted and Qt's texts stay as they were.
    if (translator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"), QStringLiteral("_"), dir)
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

void installConventions(QApplication* app)
{
    // The mark on the application makes later calls do nothing; otherwise each would add another
    // filter and translator.
    if (app->property("darvelConventions").toBool())
        return;
    app->setProperty("darvelConventions", true);
    app->installEventFilter(new Conventions(app));
    // The result is not checked: without a translation the program still starts and the remaining
    // steps run.
    installQtTranslation(app);
    installDialogStyle();
}

} // namespace darvel::shell

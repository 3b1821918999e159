/*
 * Names calc.exe alone, so there is one built-in candidate.
 */
#include "calculator.h"

namespace darvel::mainwindow {

QStringList calculatorPrograms()
{
    return {QStringLiteral("calc.exe")};
}

} // namespace darvel::mainwindow

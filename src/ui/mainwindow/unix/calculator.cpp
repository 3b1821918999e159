/*
 * Lists calc.exe first, then six desktop calculators; startCalculator tries them in this order
 * until one starts.
 */
#include "calculator.h"

namespace darvel::mainwindow {

QStringList calculatorPrograms()
{
    return {QStringLiteral("calc.exe"),   QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
            QStringLiteral("galculator"), QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"),
            QStringLiteral("xcalc")};
}

} // namespace darvel::mainwindow

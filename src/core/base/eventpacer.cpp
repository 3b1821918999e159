/*
 * Runs pending events, timing the 5 ms pause from when they finish.
 */
#include "eventpacer.h"

#include <QCoreApplication>

namespace darvel::base {

void EventPacer::operator()()
{
    if (m_since.isValid() && m_since.elapsed() < 5)
        return;
    QCoreApplication::processEvents();
    m_since.start();
}

} // namespace darvel::base

#pragma once

#include <QElapsedTimer>

namespace darvel::base {

// Lets the thread's pending events run from inside a long operation: at once on the
// first call (and after restart), then whenever 5 ms have passed. The windows answer at
// once, and a fast loop does not spend its time asking an empty event queue for work.
class EventPacer final {
public:
    void restart() { m_since.invalidate(); }
    void operator()();

private:
    QElapsedTimer m_since;
};

} // namespace darvel::base

#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace Fixtures {
// Lets the event loop run until done() holds; false when timeoutMs passed first.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
} // namespace Fixtures

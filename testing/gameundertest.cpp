/*
 * Builds shared checks and waits on the calls each backend supplies, keeping no state of its own.
 * The ending checks go from close to exit to sanitizer reports, and a non-empty text means
 * failure. The waits poll, sleeping between looks.
 */
#include "gameundertest.h"

#include "sanitizerreports.h"

#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <thread>

QString GameUnderTest::SanitizerReports()
{
    return SanitizerReportsIn(Errors());
}

QString GameUnderTest::CloseAndCheck(int timeoutMs)
{
    if (IsRunning() && !RequestClose()) {
        return QStringLiteral("the close did not reach the game");
    }
    if (!EndsCleanly(timeoutMs)) {
        return QStringLiteral("the game did not end cleanly: %1; it said: %2")
            .arg(Ending(), Errors().right(2000));
    }
    // Read after the exit, because a leak check reports only as the process ends.
    return SanitizerReports();
}

QString GameUnderTest::AfterTest(bool passed, int timeoutMs)
{
    return passed ? CloseAndCheck(timeoutMs) : SanitizerReports();
}

QString GameUnderTest::WaitForFile(const QStringList &files, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (IsRunning()) {
        const QStringList mapped = ProcessMappedFiles(Pid());
        for (const QString &file : files) {
            if (mapped.contains(file)) {
                return file;
            }
        }
        if (clock.elapsed() > timeoutMs) {
            break;
        }
        QThread::msleep(10);
    }
    return {};
}

bool GameUnderTest::WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready,
                            int timeoutMs, QImage *last) const
{
    QElapsedTimer clock;
    clock.start();
    // Looks before checking the clock, so a limit of 0 still gets one grab.
    for (;;) {
        const QImage shot = Grab(area);
        if (last != nullptr) {
            *last = shot;
        }
        if (ready(shot)) {
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(5);
    }
}

double GameUnderTest::MsUntil(const QRect &area, const std::function<bool(const QImage &)> &ready,
                              int timeoutMs) const
{
    // The time is taken before the grab, so the result leaves out the grab's own duration. The
    // limit counts from the launch: with timeoutMs 500, a call at 600 ms returns -1 without
    // grabbing.
    for (double ms = MsSinceStart(); ms >= 0 && ms < timeoutMs; ms = MsSinceStart()) {
        if (ready(Grab(area))) {
            return ms;
        }
        std::this_thread::sleep_for(CloseWatch);
    }
    return -1;
}

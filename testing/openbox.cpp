/*
 * Runs openbox as a child process on a test's X display and polls the X session until a window
 * manager is in charge. Start has to set the child's environment and output before it launches it,
 * and leaves the reason in failure_ whenever it returns false. The destructor ends a child that
 * still runs, also one left over from a Start that gave up.
 */
#include "openbox.h"

#include "x11game.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Generous: on a busy machine openbox may take a while to start.
constexpr int StartLimitMs = 15000;

} // namespace

Openbox::~Openbox()
{
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    // The polite end gets the full start limit; after a kill the wait has no limit of its own.
    if (!process_.waitForFinished(StartLimitMs)) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool Openbox::Start(const X11Display &display)
{
    if (!config_.isValid()) {
        failure_ = QStringLiteral("no folder for openbox's settings");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.Display());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted()) {
        failure_ = QStringLiteral("openbox did not start: ") + process_.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!display.Session().HasWindowManager()) {
        if (clock.elapsed() > StartLimitMs || process_.state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("openbox did not take over the screen");
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

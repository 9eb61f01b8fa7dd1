#ifndef MURUTEKA_BENCH_PROGRAMRUN_H
#define MURUTEKA_BENCH_PROGRAMRUN_H

#include <QProcess>
#include <QString>
#include <QStringList>

#include "xsession.h"

#include <cstdint>

// One program started on an X server and watched from outside: when its window first shows a
// given pixel, how much memory it has held at most, how much processor time it has taken.
class ProgramRun
{
public:
    ProgramRun(const QString &program, const QStringList &arguments, const QString &display);
    ~ProgramRun();
    Q_DISABLE_COPY_MOVE(ProgramRun)

    // Milliseconds from the start of the process until its window shows the blue part of the
    // bar, which the game and the bare window both paint first; negative when that did not
    // happen within `timeoutMs`.
    double WaitForBar(int timeoutMs);
    unsigned long WindowId() const { return window_; }

    // The peak resident set so far (VmHWM), in KiB.
    double PeakRssKiB() const;
    // Processor time of all the process's threads so far, in seconds.
    double CpuSeconds() const;

    // Asks the window to close as its close box would; true when the process then ended by
    // itself with status 0.
    bool Close(int timeoutMs);

private:
    XSession x_;
    QProcess process_;
    unsigned long window_ = 0;
    std::int64_t startNs_ = 0;
};

#endif

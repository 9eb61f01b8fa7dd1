#ifndef MURUTEKA_TESTING_GAMEPROCESS_H
#define MURUTEKA_TESTING_GAMEPROCESS_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <chrono>
#include <functional>

// Applies settings to an environment: NAME=value adds or overrides, -NAME leaves a variable out.
void ApplySettings(QProcessEnvironment &env, const QStringList &settings);

// Makes the folder of the X servers' sockets as the system's boot would (sticky, writable by
// everyone, and root's when run as root) where a bare system lacks it or the first X server of
// a user made it its own; says what is wrong with it when that cannot be done, and nothing when
// it is ready.
QString PrepareXSocketFolder();

// A helper program of the tests that reads commands a line until the end of its input (a
// keyboard, a screen cast): StartHelper starts it as `prepare` sets it up, its output apart
// from its errors, and says why it did not start in `failure`; EndHelper ends its input and
// kills it if it does not end soon after.
bool StartHelper(QProcess &process, const std::function<void(QProcess &)> &prepare,
                 const QString &what, QString *failure);
void EndHelper(QProcess &process);

// What /proc tells of a running process: a figure of its status in KiB (VmRSS, VmHWM), -1 when
// the process is gone; the processor time of all its threads so far, in seconds; and the names
// of the files it has mapped (its program, the libraries and plugins it loaded), empty once it
// is gone.
long ProcessStatusKiB(qint64 pid, const char *field);
double ProcessCpuSeconds(qint64 pid);
QStringList ProcessMappedFiles(qint64 pid);

// The game's process as every backend runs it: its output and its error output each kept in a
// file (so that a game that writes much never waits for the test), and how it ended.
class GameProcess
{
public:
    GameProcess() = default;
    ~GameProcess();
    GameProcess(const GameProcess &) = delete;
    GameProcess &operator=(const GameProcess &) = delete;
    GameProcess(GameProcess &&) = delete;
    GameProcess &operator=(GameProcess &&) = delete;

    // The process to set up (program, arguments, environment) before Launch.
    QProcess &Process() { return process_; }
    bool Launch();
    // Asks the system, so that a loop without an event loop sees the end as soon as it came.
    bool IsRunning() const;
    qint64 Pid() const { return process_.processId(); }
    // Waits up to `timeoutMs`; true when the game ended by itself, normally, with status 0.
    bool EndsCleanly(int timeoutMs);
    QString Ending() const;
    // The status it ended with; -1 while it runs, and when it crashed.
    int ExitCode() const;
    QString Output() const;
    QString Errors() const;
    // The resident memory, in KiB, as /proc tells it; -1 when the process is gone.
    long ResidentKiB() const { return ProcessStatusKiB(Pid(), "VmRSS"); }
    // Milliseconds since Launch started the process, negative before.
    double MsSinceLaunch() const;

private:
    bool HasEnded() const;

    // Mutable for IsRunning, whose look at the process is a wait of no time.
    mutable QProcess process_;
    QTemporaryFile output_;
    QTemporaryFile errors_;
    std::chrono::steady_clock::time_point launched_;
};

#endif

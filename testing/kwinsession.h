#ifndef MURUTEKA_TESTING_KWINSESSION_H
#define MURUTEKA_TESTING_KWINSESSION_H

#include "sessionuser.h"
#include "xsession.h"

#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What KWin tells of a window: where its frame and client area lie on the screen (logical
// pixels) and which of the frame's actions it offers.
struct KWinWindow
{
    QRect frame;
    QRect client;
    QString caption;
    bool decorated = false;
    bool closeable = false;
    bool minimizable = false;
    bool maximizable = false;
    bool resizeable = false;
    bool maximized = false;

    bool IsValid() const { return !client.isEmpty(); }
};

// A KWin (the KDE Plasma compositor) for one test program, on a D-Bus session bus and a runtime
// folder of its own, with or without XWayland beside it. Under root it runs, with everything in
// the session, as the unprivileged user "nobody". Its screen is a window on a private Xvfb of
// the same size, where the pixels it shows, its frames included, are read back: without a GPU,
// KWin 6 composites with QPainter and then takes no screenshots of its own. Its windows are read
// through its scripting interface on the private bus.
class KWinSession
{
public:
    // KWin's screen, in logical pixels; the X server that shows it has the same.
    static constexpr QRect Screen{0, 0, 1024, 768};

    explicit KWinSession(bool xwayland);
    ~KWinSession();
    KWinSession(const KWinSession &) = delete;
    KWinSession &operator=(const KWinSession &) = delete;
    KWinSession(KWinSession &&) = delete;
    KWinSession &operator=(KWinSession &&) = delete;

    bool IsRunning() const { return failure_.isEmpty(); }
    QString Failure() const { return failure_; }
    bool HasXwayland() const { return !xDisplay_.isEmpty(); }
    // XWayland's display and the authority that KWin gave it; empty without XWayland.
    QString XDisplay() const { return xDisplay_; }
    QString XAuthority() const { return xAuthority_; }

    // Sets the process up to run `program` in the session, as the session's user, with the
    // Wayland display and, where there is one, the X display.
    void Prepare(QProcess &process, const QString &program, const QStringList &arguments,
                 const QStringList &environment = {}) const;

    // The top-level window of the process as KWin has it; not valid while there is none.
    KWinWindow WindowOf(qint64 pid) const;
    // The close that the frame's close box sends.
    bool RequestClose(qint64 pid) const;
    // A maximise, as the frame's button or the window menu would ask for it.
    bool RequestMaximise(qint64 pid) const;
    // A part of the screen as KWin shows it, in logical pixels; magenta where it failed.
    QImage Grab(const QRect &area) const { return screen_->GrabScreen(area); }

private:
    bool Start(bool xwayland);
    QProcessEnvironment Environment() const;
    // Starts a session program and keeps it; false with the reason in failure_.
    bool Launch(QProcess &process, const QString &program, const QStringList &arguments,
                const QStringList &environment, const QString &log);
    // Runs a program of the session to its end and returns its output; empty on failure.
    QByteArray Run(const QString &program, const QStringList &arguments) const;
    // Runs a script in KWin and returns the lines it printed.
    QStringList RunScript(const QString &body) const;
    QRect X11ClientArea(unsigned long window) const;

    QTemporaryDir runtime_;
    // The X server that shows KWin's screen, and this program's view of it.
    XServer host_;
    std::unique_ptr<XSession> screen_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> compositor_;
    QString busAddress_;
    QString connectionName_;
    QString xDisplay_;
    QString xAuthority_;
    QString failure_;
    SessionUser user_;
    mutable int scripts_ = 0;
};

#endif

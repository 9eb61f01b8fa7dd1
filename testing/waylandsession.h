#ifndef MURUTEKA_TESTING_WAYLANDSESSION_H
#define MURUTEKA_TESTING_WAYLANDSESSION_H

#include "sessionuser.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <functional>
#include <memory>

// A headless Wayland compositor for one test program, with a runtime folder of its own: sway, or
// GNOME's mutter with XWayland beside it on a D-Bus session and a PipeWire of its own. Neither
// runs as root, so under root the compositor and every program in the session run as the
// unprivileged user "nobody".
class WaylandSession
{
public:
    enum class Compositor
    {
        Sway,
        Mutter,
    };

    // `scale` is the output's scale factor: 1 for a plain monitor, 2 for a HiDPI one of the same
    // size in logical pixels (sway only).
    explicit WaylandSession(int scale = 1, Compositor compositor = Compositor::Sway);
    ~WaylandSession();
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;
    WaylandSession(WaylandSession &&) = delete;
    WaylandSession &operator=(WaylandSession &&) = delete;

    bool IsRunning() const { return !display_.isEmpty(); }
    // Why the compositor did not start, with what it said.
    QString Failure() const { return failure_; }
    // The session's runtime folder (XDG_RUNTIME_DIR), and the compositor's socket in it.
    QString RuntimeDir() const { return runtime_.path(); }
    QString Socket() const { return runtime_.filePath(display_); }
    // The compositor's X server (XWayland) as DISPLAY names it; empty where there is none.
    QString XDisplay() const { return xDisplay_; }
    // The file that lets a client onto that X server.
    QString XAuthority() const { return xAuthority_; }

    // Sets the process up to run `program` in the session, as the session's user.
    void Prepare(QProcess &process, const QString &program, const QStringList &arguments,
                 const QStringList &environment = {}) const;
    // Runs a program of the session to its end and returns its output; empty on failure.
    QByteArray Run(const QString &program, const QStringList &arguments) const;

    // The client area of the process's window on the screen; empty while it has none (sway
    // only).
    QRect WindowOf(qint64 pid) const;
    // The compositor's close, as its kill command sends it to the window's client.
    bool RequestClose(qint64 pid) const;
    // A part of the screen as the compositor shows it: `area` in logical pixels, the picture in
    // the output's own pixels.
    QImage Grab(const QRect &area) const;

private:
    bool Start(int scale);
    bool PickUser();
    bool StartSway(int scale);
    bool StartMutter();
    QString Log() const;
    QProcessEnvironment Environment() const;

    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> compositor_;
    QString display_;
    QString swaySocket_;
    QString xDisplay_;
    QString xAuthority_;
    QString busAddress_;
    QString failure_;
    Compositor kind_;
    int scale_ = 1;
    SessionUser user_;
};

// The standard PC keyboard on the session's seat, by Linux evdev key codes.
class VirtualKeyboard
{
public:
    static constexpr unsigned int Escape = 1;
    static constexpr unsigned int Main1 = 2;
    static constexpr unsigned int Main2 = 3;
    static constexpr unsigned int Main3 = 4;
    static constexpr unsigned int Tab = 15;
    static constexpr unsigned int Enter = 28;
    static constexpr unsigned int LeftCtrl = 29;
    static constexpr unsigned int LeftShift = 42;
    static constexpr unsigned int RightShift = 54;
    static constexpr unsigned int LeftAlt = 56;
    static constexpr unsigned int Space = 57;
    static constexpr unsigned int Pad1 = 79;
    static constexpr unsigned int Pad2 = 80;
    static constexpr unsigned int Pad3 = 81;
    static constexpr unsigned int PadEnter = 96;
    static constexpr unsigned int Up = 103;
    static constexpr unsigned int Left = 105;
    static constexpr unsigned int Right = 106;
    static constexpr unsigned int Down = 108;
    // The Menu key, which the keyboard's keymap makes the compose key (Multi_key).
    static constexpr unsigned int Compose = 127;

    VirtualKeyboard() = default;
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard &) = delete;
    VirtualKeyboard &operator=(const VirtualKeyboard &) = delete;
    VirtualKeyboard(VirtualKeyboard &&) = delete;
    VirtualKeyboard &operator=(VirtualKeyboard &&) = delete;

    // Puts the keyboard on the session's seat; false, with the reason in Failure(), if not.
    bool Start(const WaylandSession &session, const QString &binary);
    // The same for a compositor of another kind: `prepare` sets up the keyboard's program,
    // which takes the same commands.
    bool Start(const std::function<void(QProcess &)> &prepare);
    QString Failure() const { return failure_; }

    // Each returns once the compositor has the key.
    bool Press(unsigned int key) { return Send(QStringLiteral("down %1").arg(key)); }
    bool Release(unsigned int key) { return Send(QStringLiteral("up %1").arg(key)); }
    bool Tap(unsigned int key) { return Press(key) && Release(key); }
    bool SetNumLock(bool on) { return Send(QStringLiteral("numlock %1").arg(on ? 1 : 0)); }
    // A command line of the keyboard's program; true once it answers that it is done.
    bool Send(const QString &command);
    // Several, each sent without waiting for the answer to the one before; true once all are
    // done.
    bool SendAll(const QStringList &commands);

private:
    bool Expect(const QByteArray &answer);

    QProcess process_;
    QString failure_;
};

#endif

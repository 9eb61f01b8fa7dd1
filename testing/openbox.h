#ifndef MURUTEKA_TESTING_OPENBOX_H
#define MURUTEKA_TESTING_OPENBOX_H

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class X11Display;

// A small window manager on a test's X display, which frames the game with a title bar and
// gives a new window the focus as a desktop does, with its stock settings rather than any of
// the user's.
class Openbox
{
public:
    Openbox() = default;
    ~Openbox();
    Openbox(const Openbox &) = delete;
    Openbox &operator=(const Openbox &) = delete;
    Openbox(Openbox &&) = delete;
    Openbox &operator=(Openbox &&) = delete;

    // Starts it and waits until it has taken over the screen; false with the reason in
    // Failure().
    bool Start(const X11Display &display);
    QString Failure() const { return failure_; }

private:
    QTemporaryDir config_;
    QProcess process_;
    QString failure_;
};

#endif

// A keyboard for the tests under GNOME's mutter, as its remote desktop interface gives one: it
// opens a remote desktop session on the session bus and presses real evdev key codes there,
// which mutter hands to the focused window as its own keyboard's.
//
// It reads one command a line on its standard input and answers "ok" once mutter has taken it:
//   down CODE    a key goes down (a Linux evdev code: KEY_1 is 2, KEY_KP1 is 79)
//   up CODE      and up again
//   numlock 0|1  taps Num Lock if it is not already as asked (mutter starts with it off)
// It says "ready" once the session has started, and ends at the end of its input.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr unsigned int KeyNumLock = 69;

const QString Service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

bool Key(QDBusInterface &session, unsigned int code, bool down)
{
    const QDBusMessage answer = session.call(QStringLiteral("NotifyKeyboardKeycode"), code, down);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "%s\n", qPrintable(answer.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface desktop(Service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), Service,
                           bus);
    const QDBusReply<QDBusObjectPath> created = desktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid()) {
        std::fprintf(stderr, "no remote desktop session: %s\n",
                     qPrintable(created.error().message()));
        return 1;
    }
    QDBusInterface session(Service, created.value().path(), Service + QStringLiteral(".Session"),
                           bus);
    const QDBusMessage started = session.call(QStringLiteral("Start"));
    if (started.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "the session did not start: %s\n", qPrintable(started.errorMessage()));
        return 1;
    }
    std::cout << "ready\n" << std::flush;

    bool numLock = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        unsigned int value = 0;
        words >> command >> value;
        bool done = false;
        if (command == "down" || command == "up") {
            done = Key(session, value, command == "down");
        } else if (command == "numlock") {
            const bool wanted = value != 0;
            done = numLock == wanted ||
                   (Key(session, KeyNumLock, true) && Key(session, KeyNumLock, false));
            numLock = done ? wanted : numLock;
        }
        std::cout << (done ? "ok\n" : "failed\n") << std::flush;
    }
    session.call(QStringLiteral("Stop"));
    return 0;
}

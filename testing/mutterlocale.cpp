// The system's keyboard settings for the tests under GNOME's mutter, as systemd's localed serves
// them on the system bus (org.freedesktop.locale1), where mutter reads the keymap it starts
// with: a PC keyboard with the US layout whose Menu key composes, as Debian's
// keyboard-configuration writes it for a user who asks for a compose key
// (XKBOPTIONS="compose:menu"). The session's bus starts it on demand, as the system's bus starts
// localed; it ends with that bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

// How often it looks whether its bus is still there.
constexpr int BusWatchMs = 500;

const QString Service = QStringLiteral("org.freedesktop.locale1");

} // namespace

class Locale : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.locale1")
    Q_PROPERTY(QStringList Locale READ SystemLocale CONSTANT)
    Q_PROPERTY(QString X11Layout READ X11Layout CONSTANT)
    Q_PROPERTY(QString X11Model READ X11Model CONSTANT)
    Q_PROPERTY(QString X11Variant READ X11Variant CONSTANT)
    Q_PROPERTY(QString X11Options READ X11Options CONSTANT)
    Q_PROPERTY(QString VConsoleKeymap READ VConsoleKeymap CONSTANT)
    Q_PROPERTY(QString VConsoleKeymapToggle READ VConsoleKeymapToggle CONSTANT)

public:
    static QStringList SystemLocale() { return {QStringLiteral("LANG=C.UTF-8")}; }
    static QString X11Layout() { return QStringLiteral("us"); }
    static QString X11Model() { return QStringLiteral("pc105"); }
    static QString X11Variant() { return {}; }
    static QString X11Options() { return QStringLiteral("compose:menu"); }
    static QString VConsoleKeymap() { return QStringLiteral("us"); }
    static QString VConsoleKeymapToggle() { return {}; }
};

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    // The bus that started it.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::ActivationBus,
                                                        QStringLiteral("muruteka-locale"));
    Locale locale;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/locale1"), &locale,
                            QDBusConnection::ExportAllProperties) ||
        !bus.registerService(Service)) {
        std::fprintf(stderr, "cannot serve %s: %s\n", qPrintable(Service),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    QTimer watch;
    const auto busGone = [&bus] {
        if (!bus.isConnected()) {
            QCoreApplication::quit();
        }
    };
    QObject::connect(&watch, &QTimer::timeout, busGone);
    watch.start(BusWatchMs);
    return QCoreApplication::exec();
}

#include "mutterlocale.moc"

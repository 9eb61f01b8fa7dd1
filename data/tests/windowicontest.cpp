#include "tests/xsession.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

// The icon the built game hands to the window manager (_NET_WM_ICON), one image per size.
class WindowIconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySizeIsTheInstalledIcon_data();
    void everySizeIsTheInstalledIcon();

private:
    QMap<int, QImage> shown_;
};

namespace {

// _NET_WM_ICON holds width, height and width x height ARGB pixels, image after image.
QMap<int, QImage> IconsOf(const QString &display, unsigned long window)
{
    QMap<int, QImage> icons;
    Display *x = XOpenDisplay(display.toLatin1().constData());
    if (x == nullptr) {
        return icons;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 22, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        unsigned long at = 0;
        while (at + 2 <= items) {
            const int width = static_cast<int>(values[at]);
            const int height = static_cast<int>(values[at + 1]);
            at += 2;
            if (width <= 0 || height <= 0 ||
                at + static_cast<unsigned long>(width) * static_cast<unsigned long>(height) >
                    items) {
                break;
            }
            QImage image(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    image.setPixel(x, y, static_cast<QRgb>(values[at++]));
                }
            }
            icons.insert(width, image);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(x);
    return icons;
}

QString SizesOf(const QMap<int, QImage> &icons)
{
    QStringList sizes;
    for (const int size : icons.keys()) {
        sizes << QString::number(size);
    }
    return sizes.join(QLatin1Char(' '));
}

} // namespace

void WindowIconTest::initTestCase()
{
    XServer server;
    QVERIFY(server.IsRunning());
    XSession session(server.Display());
    QVERIFY(session.IsOpen());

    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.Display());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game.start(QStringLiteral(MURUTEKA_BINARY), {});
    QVERIFY(game.waitForStarted());
    const unsigned long window = session.FindWindow(QStringLiteral("ムルテカ"), 10000);
    QVERIFY(window != 0);
    shown_ = IconsOf(server.Display(), window);

    session.RequestClose(window);
    QVERIFY(WaitForExit(game, 2000));
    QCOMPARE(game.exitCode(), 0);
}

void WindowIconTest::everySizeIsTheInstalledIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QTest::addRow("%dx%d", size, size) << size;
    }
}

void WindowIconTest::everySizeIsTheInstalledIcon()
{
    QFETCH(int, size);
    const QString file =
        QStringLiteral(MURUTEKA_ICON_DIR "/%1x%1/io.github.muruteka.Muruteka.png").arg(size);
    // Compared premultiplied, as Qt keeps icons: unpremultiplying a soft edge rounds.
    const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!installed.isNull(), qPrintable(file));
    QVERIFY2(shown_.contains(size),
             qPrintable(QStringLiteral("sizes shown: %1").arg(SizesOf(shown_))));
    const QImage shown = shown_.value(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (shown.pixel(x, y) != installed.pixel(x, y)) {
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows #%3, the icon has #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(installed.pixel(x, y), 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

QTEST_GUILESS_MAIN(WindowIconTest)
#include "windowicontest.moc"

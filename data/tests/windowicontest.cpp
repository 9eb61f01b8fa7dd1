#include "x11game.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTest>

#include <vector>

// What the built game tells the window manager about itself: the icon (_NET_WM_ICON, one
// image per size) and the window class that ties the window to its desktop entry.
class WindowIconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySizeIsTheInstalledIcon_data();
    void everySizeIsTheInstalledIcon();
    void windowClassIsTheDesktopEntrys();

private:
    QMap<int, QImage> icons_;
    QString windowClass_;
};

namespace {

const QString AppId = QStringLiteral("io.github.muruteka.Muruteka");
constexpr int IconTimeoutMs = 5000;

// _NET_WM_ICON holds width, height and width x height ARGB pixels, image after image.
QMap<int, QImage> IconsOf(const XSession &session, unsigned long window)
{
    QMap<int, QImage> icons;
    const std::vector<unsigned long> values =
        session.Items(window, "_NET_WM_ICON", "CARDINAL", 1 << 22);
    const std::size_t items = values.size();
    std::size_t at = 0;
    while (at + 2 <= items) {
        const auto width = static_cast<int>(values[at]);
        const auto height = static_cast<int>(values[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 ||
            at + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > items) {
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
    return icons;
}

// WM_CLASS holds the instance's name and then the class, each ended by a NUL.
QString ClassOf(const XSession &session, unsigned long window)
{
    const QList<QByteArray> names = session.Property(window, "WM_CLASS", "STRING", 64).split('\0');
    return names.size() > 1 ? QString::fromLocal8Bit(names.at(1)) : QString();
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
    const X11Display display;
    QVERIFY2(display.IsRunning(), qPrintable(display.Failure()));
    X11Game game(display.Session(), display.Display(), QStringLiteral(MURUTEKA_BINARY));
    QVERIFY2(game.Start(), qPrintable(game.Ending() + QLatin1String(": ") + game.Errors()));
    const unsigned long window = game.Window();

    // The icon may come a moment after the window is mapped, as a property change that window
    // managers follow; all its sizes come in one change.
    QElapsedTimer waited;
    waited.start();
    while ((icons_ = IconsOf(display.Session(), window)).isEmpty() &&
           waited.elapsed() < IconTimeoutMs) {
        QTest::qWait(5);
    }
    windowClass_ = ClassOf(display.Session(), window);

    const QString ending = game.CloseAndCheck(5000);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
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
        QStringLiteral(MURUTEKA_DATA_DIR "/icons/%1x%1/%2.png").arg(size).arg(AppId);
    // Compared premultiplied, as Qt keeps icons: unpremultiplying a soft edge rounds.
    const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!installed.isNull(), qPrintable(file));
    QVERIFY2(icons_.contains(size),
             qPrintable(QStringLiteral("sizes shown: %1").arg(SizesOf(icons_))));
    const QImage shown = icons_.value(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

// Desktops on X11 find a window's menu entry, and so its icon and name, by StartupWMClass.
void WindowIconTest::windowClassIsTheDesktopEntrys()
{
    QFile desktop(QStringLiteral(MURUTEKA_DATA_DIR "/%1.desktop").arg(AppId));
    QVERIFY(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
    QString startupClass;
    for (const QString &line : QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("StartupWMClass="))) {
            startupClass = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        }
    }
    QVERIFY(!startupClass.isEmpty());
    QCOMPARE(windowClass_, startupClass);
}

QTEST_GUILESS_MAIN(WindowIconTest)
#include "windowicontest.moc"

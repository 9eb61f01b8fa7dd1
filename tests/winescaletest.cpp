#include "gamescreen.h"
#include "winegame.h"

#include <QTest>

#include <cmath>

using namespace Screen;

namespace {

constexpr int ShownLimitMs = 15000;
constexpr int EndLimitMs = 10000;

// The key legends, four lines each.
const QRect Legend1(152, 296, 49, 57); // Label1
const QRect Legend2(440, 296, 81, 57); // Label2

QRect Scaled(const QRect &box, double scale)
{
    const auto at = [scale](int length) {
        return static_cast<int>(std::lround(length * scale));
    };
    return {QPoint(at(box.left()), at(box.top())),
            QPoint(at(box.right() + 1) - 1, at(box.bottom() + 1) - 1)};
}

} // namespace

// The Windows program under Wine at Windows' larger font scales, and moved to a monitor of
// another scale: the client area, the bar and the labels' text scale together, the bar stays
// crisp, and every label holds its lines.
class WineScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void formScales_data();
    void formScales();
};

void WineScaleTest::formScales_data()
{
    // Windows' font scale as the game starts, and that of the monitor it is moved to, if any.
    QTest::addColumn<int>("startDpi");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("client");
    QTest::newRow("120 dpi") << 120 << 120 << QSize(798, 555);
    QTest::newRow("144 dpi") << 144 << 144 << QSize(957, 666);
    QTest::newRow("192 dpi") << 192 << 192 << QSize(1276, 888);
    // Wine has one scale for every monitor: the move is the message that Windows sends.
    QTest::newRow("moved from 96 to 144 dpi") << 96 << 144 << QSize(957, 666);
    QTest::newRow("moved from 144 to 96 dpi") << 144 << 96 << QSize(638, 444);
}

void WineScaleTest::formScales()
{
    QFETCH(int, startDpi);
    QFETCH(int, dpi);
    QFETCH(QSize, client);
    const double scale = dpi / 96.0;

    WineDisplay display(startDpi);
    QVERIFY2(display.IsRunning(), qPrintable(display.Failure()));
    const std::unique_ptr<WineGame> game =
        display.NewWineGame(qEnvironmentVariable("MURUTEKA_GAME"));
    QVERIFY2(game->Start(), qPrintable(game->Errors()));
    if (startDpi != dpi) {
        QCOMPARE(game->ClientSize(), Scaled(QRect(0, 0, 638, 444), startDpi / 96.0).size());
        QString failure;
        QVERIFY2(game->ChangeDpi(startDpi, dpi, &failure), qPrintable(failure));
    }
    // The window manager may take a moment to give the window its new size.
    QTRY_COMPARE_WITH_TIMEOUT(game->ClientSize(), client, ShownLimitMs);

    QString fault;
    const auto crisp = [scale, &fault](const QImage &picture) {
        return DeviceSplitOf(picture, scale, &fault) >= 0;
    };
    QVERIFY2(game->WaitFor(QRect(QPoint(0, 0), client), crisp, ShownLimitMs),
             qPrintable(QStringLiteral("the bar at %1 dpi: %2").arg(dpi).arg(fault)));

    // The fourth line of each legend, "3:パー", is drawn inside its box: the lines grew with
    // the box, not past it. Each label is a window of its own, and may be painted a moment
    // after the bar.
    for (const QRect &legend : {Legend1, Legend2}) {
        const QRect box = Scaled(legend, scale);
        const auto holdsItsLines = [&box](const QImage &picture) {
            const QRect ink = InkBounds(picture);
            return !ink.isEmpty() && ink.bottom() >= box.height() * 3 / 4;
        };
        QImage last;
        const bool holds = game->WaitFor(box, holdsItsLines, ShownLimitMs, &last);
        const QRect ink = InkBounds(last);
        QVERIFY2(holds,
                 qPrintable(QStringLiteral("the legend at %1 dpi has ink in %2,%3 %4x%5 of %6x%7")
                                .arg(dpi)
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(box.width())
                                .arg(box.height())));
    }

    QVERIFY(game->RequestClose());
    QVERIFY2(game->EndsCleanly(EndLimitMs), qPrintable(game->Ending()));
}

QTEST_GUILESS_MAIN(WineScaleTest)

#include "winescaletest.moc"

/*
 * Draws boxes on a BarCanvas and checks which rectangle it reports for the screen and which pixels
 * it paints. Each data row draws one list of boxes and takes the change, which makes that drawing
 * the baseline; it then draws a second list and compares what the next TakeChanged returns. The
 * order matters, because a change is measured against what was last taken. The second test fills
 * the canvas once and compares Picture and Paint pixel by pixel with the expected colours.
 */
#include "window/barcanvas.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <QTest>

namespace {

// Columns run from 0 to 637 and rows from 0 to 443, so the band's right corner at 640 lies outside
// and is clipped.
constexpr QSize Client(638, 444);
const QColor Background(0xd4, 0xd0, 0xc8);
constexpr QRgb Blue = 0xff0000ff;
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Green = 0xff00ff00;

// A FillBox call: both corners, in either order, and the colour.
struct Box
{
    int x1;
    int y1;
    int x2;
    int y2;
    QRgb colour;
};
using Boxes = QList<Box>;

// One step of the match loop: the red part of the bar, then the blue up to the front line.
Boxes Step(int front)
{
    // Both corners belong to a box, so the two boxes share column `front` and the later one wins
    // it. Step(320) leaves blue in columns 0 to 320 and red from 321; in the other order column
    // 320 would be red.
    return {{front, 40, 640, 60, Red}, {0, 40, front, 60, Blue}};
}

void Draw(BarCanvas &canvas, const Boxes &boxes)
{
    for (const Box &box : boxes) {
        canvas.FillBox(box.x1, box.y1, box.x2, box.y2, box.colour);
    }
}

} // namespace

Q_DECLARE_METATYPE(Boxes)

class BarCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsWhatDiffersFromTheScreen_data();
    void sendsWhatDiffersFromTheScreen();
    void paintsTheBandOverTheBackground();
};

void BarCanvasTest::sendsWhatDiffersFromTheScreen_data()
{
    QTest::addColumn<Boxes>("shown"); // drawn and sent to the screen first
    QTest::addColumn<Boxes>("boxes"); // drawn after that
    QTest::addColumn<qreal>("ratio"); // device pixels per client pixel
    QTest::addColumn<QRect>("sent");  // what goes to the screen then

    // The band is the whole width, 0 to 637, and rows 40 to 60, which makes 21. The untouched
    // background is not part of it.
    QTest::newRow("first step sends the band")
        << Boxes{} << Step(320) << 1.0 << QRect(0, 40, 638, 21);
    QTest::newRow("bar still sends nothing") << Step(320) << Step(320) << 1.0 << QRect();
    // Columns 321, 322 and 323 turn from red to blue; the rest is drawn again in the colour it
    // had.
    QTest::newRow("towards red sends the columns gained")
        << Step(320) << Step(323) << 1.0 << QRect(321, 40, 3, 21);
    QTest::newRow("towards blue sends the columns lost")
        << Step(320) << Step(317) << 1.0 << QRect(318, 40, 3, 21);
    // Column 320 was blue and ends blue, so the red in between does not count: only the final
    // colours are compared.
    QTest::newRow("red then blue at one column sends nothing")
        << Step(320) << Boxes{{320, 40, 320, 60, Red}, {320, 40, 320, 60, Blue}} << 1.0 << QRect();
    QTest::newRow("drawn over and back again sends nothing")
        << Step(320) << Boxes{{0, 40, 10, 60, Red}, {0, 40, 10, 60, Blue}} << 1.0 << QRect();
    QTest::newRow("several steps between two sends")
        << Step(320) << Step(323) + Step(326) + Step(329) << 1.0 << QRect(321, 40, 9, 21);
    QTest::newRow("a third colour over both")
        << Step(320) << Boxes{{310, 45, 330, 50, Green}} << 1.0 << QRect(310, 45, 21, 6);
    QTest::newRow("the background's colour over the bar sends it")
        << Step(320) << Boxes{{0, 40, 9, 60, Background.rgb()}} << 1.0 << QRect(0, 40, 10, 21);
    QTest::newRow("the background's colour over the background sends nothing")
        << Boxes{} << Boxes{{0, 100, 9, 110, Background.rgb()}} << 1.0 << QRect();
    QTest::newRow("a box on rows of its own")
        << Step(320) << Boxes{{5, 100, 9, 110, Blue}} << 1.0 << QRect(5, 100, 5, 11);
    // Rows 50 to 60 are already blue up to column 320, but rows 61 to 70 differ from column 300
    // on. The answer is one rectangle around both parts, 300 to 330 by 50 to 70.
    QTest::newRow("only the part that differs")
        << Step(320) << Boxes{{300, 50, 330, 70, Blue}} << 1.0 << QRect(300, 50, 31, 21);
    QTest::newRow("corners reversed")
        << Boxes{} << Boxes{{20, 60, 10, 40, Blue}} << 1.0 << QRect(10, 40, 11, 21);
    // The corners are reversed as well: columns -1 to 0, of which only column 0 is inside.
    QTest::newRow("clipped at the left")
        << Boxes{} << Boxes{{0, 40, -1, 60, Blue}} << 1.0 << QRect(0, 40, 1, 21);
    QTest::newRow("clipped at the right")
        << Boxes{} << Boxes{{630, 40, 640, 60, Blue}} << 1.0 << QRect(630, 40, 8, 21);
    QTest::newRow("clipped at the bottom")
        << Boxes{} << Boxes{{0, 440, 3, 500, Blue}} << 1.0 << QRect(0, 440, 4, 4);
    QTest::newRow("outside the client area sends nothing")
        << Step(320) << Boxes{{-9, 40, -1, 60, Red}, {0, 444, 9, 450, Red}} << 1.0 << QRect();
    // A device pixel may straddle a changed column and an unchanged one: one more all round.
    QTest::newRow("scale 1.5 widens by one")
        << Step(320) << Step(323) << 1.5 << QRect(320, 39, 5, 23);
    QTest::newRow("scale 1.25 widens by one")
        << Step(320) << Step(317) << 1.25 << QRect(317, 39, 5, 23);
    // At a whole ratio each client pixel covers whole device pixels, so no neighbour is touched.
    QTest::newRow("scale 2 does not widen")
        << Step(320) << Step(323) << 2.0 << QRect(321, 40, 3, 21);
    // An empty change must stay empty and not be widened into a small rectangle.
    QTest::newRow("scale 1.5, bar still sends nothing") << Step(320) << Step(320) << 1.5 << QRect();
}

void BarCanvasTest::sendsWhatDiffersFromTheScreen()
{
    QFETCH(Boxes, shown);
    QFETCH(Boxes, boxes);
    QFETCH(qreal, ratio);
    QFETCH(QRect, sent);

    BarCanvas canvas(Client, Background);
    Draw(canvas, shown);
    // The result is dropped; the call is needed so that `shown` counts as being on the screen.
    canvas.TakeChanged(ratio);
    Draw(canvas, boxes);
    QCOMPARE(canvas.TakeChanged(ratio), sent);
    // Once sent, the screen shows it.
    QCOMPARE(canvas.TakeChanged(ratio), QRect());
}

void BarCanvasTest::paintsTheBandOverTheBackground()
{
    // A bar and a box further down: the canvas grows over both, and keeps the first.
    BarCanvas canvas(Client, Background);
    Draw(canvas, Step(320));
    Draw(canvas, {{100, 200, 109, 204, Red}});
    const QImage picture = canvas.Picture();
    QCOMPARE(picture.size(), Client);

    // Larger than the client area, as a tiling window manager may make the window.
    QImage painted(800, 600, QImage::Format_RGB32);
    // Green occurs nowhere in the expected picture, so a pixel that Paint leaves out shows up.
    painted.fill(Qt::green);
    QPainter painter(&painted);
    canvas.Paint(painter, QRegion(painted.rect()));
    painter.end();

    for (const QImage &image : {picture, painted}) {
        for (int y = 0; y < Client.height(); ++y) {
            for (int x = 0; x < Client.width(); ++x) {
                QRgb expected = Background.rgb();
                if (y >= 40 && y <= 60) {
                    expected = x <= 320 ? Blue : Red;
                } else if (QRect(100, 200, 10, 5).contains(x, y)) {
                    // The rectangle's 10 by 5 pixels are the box's columns 100 to 109 and rows 200
                    // to 204.
                    expected = Red;
                }
                if (image.pixel(x, y) != expected) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(QColor(image.pixel(x, y)).name())));
                }
            }
        }
    }
    // Right of the client area, below it and in the far corner, Paint must fill with the
    // background.
    for (const QPoint at : {QPoint(700, 50), QPoint(100, 500), QPoint(799, 599)}) {
        QCOMPARE(QColor(painted.pixel(at)), Background);
    }

    // Only the region asked for is painted.
    QImage part(Client, QImage::Format_RGB32);
    part.fill(Qt::green);
    QPainter partPainter(&part);
    // The region ends at column 9 and row 49, cutting through the bar: (5, 55) and (15, 45) lie in
    // the bar but outside the region and must stay green.
    canvas.Paint(partPainter, QRegion(0, 0, 10, 50));
    partPainter.end();
    QCOMPARE(QColor(part.pixel(5, 5)), Background);
    QCOMPARE(part.pixel(5, 45), Blue);
    QCOMPARE(QColor(part.pixel(5, 55)), QColor(Qt::green));
    QCOMPARE(QColor(part.pixel(15, 45)), QColor(Qt::green));
}

QTEST_APPLESS_MAIN(BarCanvasTest)
#include "barcanvastest.moc"

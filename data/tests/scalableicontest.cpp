#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cstdlib>

// The installed scalable icon shows what the installed PNGs show: a desktop that draws the SVG
// at some sizes and a PNG at others shows one picture, its blue and red sides where the bar
// has them.
class ScalableIconTest : public QObject
{
    Q_OBJECT

private slots:
    void svgDrawsThePng_data();
    void svgDrawsThePng();
};

namespace {

const QString Icons = QStringLiteral(MURUTEKA_INSTALL_ROOT "/usr/share/icons/hicolor");
const QString AppId = QStringLiteral("io.github.muruteka.Muruteka");

// How far apart two premultiplied colours are in their furthest channel, alpha included: a
// faint pixel at an edge counts for as little as it shows.
int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

void ScalableIconTest::svgDrawsThePng_data()
{
    QTest::addColumn<int>("size");
    QTest::addRow("128x128") << 128;
    QTest::addRow("256x256") << 256;
}

void ScalableIconTest::svgDrawsThePng()
{
    QFETCH(int, size);
    const QString svg = QStringLiteral("%1/scalable/apps/%2.svg").arg(Icons, AppId);
    QSvgRenderer renderer(svg);
    QVERIFY2(renderer.isValid(), qPrintable(QStringLiteral("%1 does not load").arg(svg)));
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        renderer.render(&painter);
    }
    const QString png = QStringLiteral("%1/%3x%3/apps/%2.png").arg(Icons, AppId).arg(size);
    const QImage installed = QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!installed.isNull(), qPrintable(QStringLiteral("%1 does not load").arg(png)));
    QCOMPARE(installed.size(), drawn.size());

    // Two renderers antialias edges differently, so a pixel may differ a little anywhere and
    // much along the edges; the insides of the shapes agree.
    constexpr int Tolerance = 48;
    int differing = 0;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int distance = Distance(drawn.pixel(x, y), installed.pixel(x, y));
            if (distance > Tolerance) {
                ++differing;
            }
            if (distance > worst) {
                worst = distance;
                worstAt = QPoint(x, y);
            }
        }
    }
    const double share = double(differing) / (size * size);
    qInfo("%d of %d pixels differ by more than %d; the most, by %d, at %d,%d", differing,
          size * size, Tolerance, worst, worstAt.x(), worstAt.y());
    QVERIFY2(
        share <= 0.01,
        qPrintable(QStringLiteral("%1% of the pixels of %2 drawn at %3 px differ from %4 "
                                  "by more than %5; at %6,%7 the SVG shows %8, the PNG %9")
                       .arg(100 * share, 0, 'f', 1)
                       .arg(svg)
                       .arg(size)
                       .arg(png)
                       .arg(Tolerance)
                       .arg(worstAt.x())
                       .arg(worstAt.y())
                       .arg(QColor::fromRgba(drawn.pixel(worstAt)).name(QColor::HexArgb),
                            QColor::fromRgba(installed.pixel(worstAt)).name(QColor::HexArgb))));
}

QTEST_MAIN(ScalableIconTest)
#include "scalableicontest.moc"

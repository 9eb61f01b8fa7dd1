#include "displaywatch.h"
#include "gamescreen.h"
#include "gametest.h"
#include "player.h"
#include "x11game.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace Screen;

namespace {

// Large enough for the window at twice its size.
const QSize ScreenSize(1600, 1200);
constexpr int Soon = Player::Soon;

struct TextBox
{
    const char *name = "";
    QRect box;     // client pixels of the form
    int lines = 1; // lines of text the label shows
    bool centred = false;
    bool endsAtRight = false; // the text fills the box to its right edge
};

// The labels that show text before and during a pause, as the form lays them out. The shouts'
// boxes are cut to the window.
const TextBox StartLabels[] = {
    {"Label7", {16, 16, 57, 17}, 1, false},    {"Label8", {576, 16, 49, 17}, 1, false},
    {"Label5", {0, 72, 337, 73}, 1, true},     {"Label6", {280, 72, 358, 73}, 1, true},
    {"Label1", {152, 296, 49, 57}, 4, false},  {"Label2", {440, 296, 81, 57}, 4, false},
    {"Label10", {280, 320, 81, 17}, 1, false},
};
// The slider covers the fast end's label from x = 96 on, where its text ends.
const TextBox PauseLabels[] = {
    {"Label11", {72, 376, 24, 17}, 1, false, true},
    {"Label12", {512, 376, 33, 17}, 1, false},
};

// What is wrong with the text in `image`, a label's box on the screen at `scale`: nothing
// drawn, lines taller than the form's 9 points, ink at an edge where the label cuts its text,
// or another number of lines; empty when all is well.
QString TextFault(const QImage &image, const TextBox &label, double scale)
{
    int bands = 0;
    int bandHeight = 0;
    int tallest = 0;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        bool rowInk = false;
        for (int x = 0; x < image.width(); ++x) {
            if (IsInk(image.pixel(x, y))) {
                rowInk = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        bands += rowInk && bandHeight == 0 ? 1 : 0;
        bandHeight = rowInk ? bandHeight + 1 : 0;
        tallest = std::max(tallest, bandHeight);
    }
    // A line of 12 pixels' text, give or take a row of antialiasing.
    const int tallestAllowed = static_cast<int>(std::ceil(12 * scale)) + 1;
    const bool cut = (right >= image.width() - 1 && !label.endsAtRight) || bandHeight > 0 ||
                     (label.centred && left == 0);
    if (right < 0 || cut || tallest > tallestAllowed || bands != label.lines) {
        return QStringLiteral("%1: ink in columns %2..%3 of %4, %5 lines, the tallest %6 rows "
                              "(at most %7), %8 at the bottom")
            .arg(QLatin1String(label.name))
            .arg(left)
            .arg(right)
            .arg(image.width())
            .arg(bands)
            .arg(tallest)
            .arg(tallestAllowed)
            .arg(bandHeight > 0 ? QStringLiteral("ink") : QStringLiteral("none"));
    }
    return {};
}

} // namespace

class DisplayScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textKeepsToTheLayout_data();
    void textKeepsToTheLayout();
    void barStaysWholeWhileMoving_data();
    void barStaysWholeWhileMoving();
    void presentsOnlyChanges();
    void backgroundFillsALargerWindow();

private:
    // Starts the game and waits for its first picture; the window's size in device pixels.
    QSize Launch(const QStringList &environment, double scale);
    QImage Grab(const QRect &area) const { return game_->Grab(area); }

    std::unique_ptr<X11Display> display_;
    std::unique_ptr<X11Game> game_;
    unsigned long window_ = 0;
};

void DisplayScaleTest::initTestCase()
{
    display_ = std::make_unique<X11Display>(ScreenSize);
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
}

void DisplayScaleTest::cleanup()
{
    const QString ending = EndTestGame(game_);
    SetXftDpi(display_->Display(), 0);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

QSize DisplayScaleTest::Launch(const QStringList &environment, double scale)
{
    game_ = std::make_unique<X11Game>(display_->Session(), display_->Display(),
                                      QStringLiteral(MURUTEKA_BINARY));
    if (!game_->SetNumLock(true) || !game_->Start(environment)) {
        return {};
    }
    window_ = game_->Window();
    const QSize size(static_cast<int>(std::lround(638 * scale)),
                     static_cast<int>(std::lround(444 * scale)));
    // The first step splits the bar in the middle.
    const auto firstStep = [scale](const QImage &shot) {
        QString fault;
        return SplitShows(DeviceSplitOf(shot, scale, &fault), 320, scale);
    };
    game_->WaitFor(QRect(QPoint(), size), firstStep, Soon);
    return size;
}

void DisplayScaleTest::textKeepsToTheLayout_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("xftDpi"); // 0: none set
    QTest::addColumn<double>("scale");

    const QString noScaling = QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0");
    const QString round = QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=Round");
    QTest::newRow("96 dpi") << QStringList{} << 0 << 1.0;
    QTest::newRow("font dpi 144, no scaling")
        << QStringList{QStringLiteral("QT_FONT_DPI=144"), noScaling} << 0 << 1.0;
    QTest::newRow("Xft.dpi 144, no scaling") << QStringList{noScaling} << 144 << 1.0;
    QTest::newRow("Xft.dpi 120, rounded") << QStringList{round} << 120 << 1.0;
    QTest::newRow("Xft.dpi 144, rounded") << QStringList{round} << 144 << 2.0;
    QTest::newRow("Xft.dpi 120") << QStringList{} << 120 << 1.25;
    QTest::newRow("Xft.dpi 144") << QStringList{} << 144 << 1.5;
    QTest::newRow("Xft.dpi 192") << QStringList{} << 192 << 2.0;
    QTest::newRow("scale 1.25") << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.25")} << 0 << 1.25;
    QTest::newRow("scale 1.5") << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.5")} << 0 << 1.5;
    QTest::newRow("scale 2") << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << 0 << 2.0;
}

void DisplayScaleTest::textKeepsToTheLayout()
{
    QFETCH(QStringList, environment);
    QFETCH(int, xftDpi);
    QFETCH(double, scale);

    SetXftDpi(display_->Display(), xftDpi);
    const QSize size = Launch(environment, scale);
    QVERIFY2(size.isValid(), "the game did not show its window");

    const QImage start = Grab(QRect(QPoint(), size));
    QString bar;
    const int split = DeviceSplitOf(start, scale, &bar);
    QVERIFY2(bar.isEmpty(), qPrintable(bar));
    QVERIFY2(SplitShows(split, 320, scale), qPrintable(QString::number(split)));
    for (const TextBox &label : StartLabels) {
        const QString fault = TextFault(start.copy(DeviceBox(label.box, scale)), label, scale);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    QVERIFY(game_->Tap(GameKey::Escape));
    const QRect slowEnd = DeviceBox(PauseLabels[1].box, scale);
    QVERIFY(game_->WaitFor(slowEnd, HasInk, Soon));
    const QImage paused = Grab(QRect(QPoint(), size));
    for (const TextBox &label : PauseLabels) {
        const QString fault = TextFault(paused.copy(DeviceBox(label.box, scale)), label, scale);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void DisplayScaleTest::barStaysWholeWhileMoving_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("firstPlayer");

    for (const double scale : {1.25, 1.5, 1.75, 2.0}) {
        QTest::addRow("scale %.2f, blue wins", scale) << scale << true;
        QTest::addRow("scale %.2f, red wins", scale) << scale << false;
    }
}

void DisplayScaleTest::barStaysWholeWhileMoving()
{
    QFETCH(double, scale);
    QFETCH(bool, firstPlayer);

    // Each step sends the screen only the columns the line crossed; at every picture, at a
    // fractional scale too, they must meet the rest without a seam.
    const QSize size = Launch({QStringLiteral("QT_SCALE_FACTOR=") + QString::number(scale)}, scale);
    QVERIFY2(size.isValid(), "the game did not show its window");
    QVERIFY(game_->Tap(firstPlayer ? GameKey::Main1 : GameKey::Pad1));
    const int end = firstPlayer ? 637 : 0;
    const QRect band(0, 0, size.width(), static_cast<int>(std::ceil(62 * scale)) + 1);
    QString fault;
    int split = -1;
    const auto endOrFault = [&](const QImage &shot) {
        split = DeviceSplitOf(shot, scale, &fault);
        return split < 0 || SplitShows(split, end, scale);
    };
    QVERIFY(game_->WaitFor(band, endOrFault, Soon));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void DisplayScaleTest::presentsOnlyChanges()
{
    const QSize size = Launch({}, 1.0);
    QVERIFY2(size.isValid(), "the game did not show its window");
    DamageWatch damage(display_->Display(), window_);
    QVERIFY(damage.IsWatching());
    const QRect window(QPoint(), size);

    // No key yet: the steps run, the line holds, the shouts stay; nothing is drawn.
    const QImage noRematch = Grab(Command2);
    damage.Take(window);
    QTest::qWait(300);
    QCOMPARE(damage.Take(window), 0);

    // The first player alone: 107 steps take the line from the middle past the right end, each
    // drawn once at most.
    QVERIFY(game_->Tap(GameKey::Main2));
    const auto pastTheRightEnd = [](const QImage &bar) {
        return SplitOf(bar) == 637;
    };
    QVERIFY(game_->WaitFor(Bar, pastTheRightEnd, Soon));
    const int barDrawn = damage.Take(Bar);
    QVERIFY2(barDrawn > 0 && barDrawn <= (641 - 320) / 3, qPrintable(QString::number(barDrawn)));

    // Waiting for the rematch, still.
    const auto rematchShown = [&noRematch](const QImage &area) {
        return area != noRematch;
    };
    QVERIFY(game_->WaitFor(Command2, rematchShown, Soon));
    QTest::qWait(100);
    damage.Take(window);
    QTest::qWait(300);
    QCOMPARE(damage.Take(window), 0);
}

void DisplayScaleTest::backgroundFillsALargerWindow()
{
    const QSize size = Launch({}, 1.0);
    QVERIFY2(size.isValid(), "the game did not show its window");
    const QRgb background = Grab(QRect(5, 5, 1, 1)).pixel(0, 0);
    const QSize larger(800, 560);
    ResizeWindow(display_->Display(), window_, larger);
    // Right of the form, below it, and the far corner.
    const QList<QPoint> beyond{{700, 100}, {100, 500}, {638, 0}, {0, 444}, {799, 559}};
    QPoint wrong;
    const auto allBackground = [&](const QImage &shot) {
        for (const QPoint &at : beyond) {
            if (shot.pixel(at) != background) {
                wrong = at;
                return false;
            }
        }
        return true;
    };
    const bool filled = game_->WaitFor(QRect(QPoint(), larger), allBackground, 3000);
    QVERIFY2(
        filled,
        qPrintable(QStringLiteral("%1,%2 is not the background").arg(wrong.x()).arg(wrong.y())));
    // The game goes on in the form's own corner.
    QVERIFY(SplitOf(Grab(Bar)) >= 0);
}

QTEST_GUILESS_MAIN(DisplayScaleTest)
#include "displayscaletest.moc"

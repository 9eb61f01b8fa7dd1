#include "presentrate.h"

#include "displaywatch.h"
#include "programrun.h"
#include "xsession.h"

#include <QColor>
#include <QImage>

#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr int FrameTimeoutMs = 10000;
constexpr int SettleMs = 300;
constexpr int SampleMs = 2000;
constexpr int SteerEveryMs = 20;
constexpr int CloseTimeoutMs = 2000;
constexpr int FrontStart = 320;
// At level 0 a step follows every millisecond.
constexpr double StepsPerSecond = 1000;

const QRect Window(0, 0, 638, 444);
const QRect Bar(0, 40, 638, 21);

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The last blue column of the bar as the screen shows it.
int FrontOf(const XSession &x, unsigned long window)
{
    const QImage row = x.Grab(window, QRect(0, 50, 638, 1));
    int front = -1;
    while (front + 1 < row.width() && QColor(row.pixel(front + 1, 0)) == QColor(Qt::blue)) {
        ++front;
    }
    return front;
}

// Reports per second over `ms` while `during` runs every few ms.
double RateOver(DamageWatch &damage, int ms, const QRect &area,
                const std::function<void()> &during = {})
{
    damage.Take(Window);
    const auto start = Clock::now();
    int reports = 0;
    while (SecondsSince(start) * 1000 < ms) {
        if (during) {
            during();
        }
        Sleep(SteerEveryMs);
        reports += damage.Take(area);
    }
    return reports / SecondsSince(start);
}

} // namespace

bool MeasurePresents(const QString &display, PresentFigures &figures)
{
    ProgramRun run(QStringLiteral(MURUTEKA_BINARY), {}, display);
    if (run.WaitForPixel(QPoint(100, 50), QColor(Qt::blue), FrameTimeoutMs) < 0) {
        return false;
    }
    const XSession x(display);
    const unsigned long window = run.WindowId();
    x.Focus(window);
    x.SetNumLock(true);
    DamageWatch damage(display, window);
    if (!damage.IsWatching()) {
        return false;
    }
    figures.SampleSeconds = SampleMs / 1000.0;
    Sleep(SettleMs);
    figures.StillPerSecond = RateOver(damage, SampleMs, Window);

    // The first player holds rock; the second player's scissors and paper take turns, so that
    // one side or the other wins every step, steered from the first step on to keep the line
    // near the middle: at level 0 it would reach an end in a tenth of a second.
    x.Tap(XK_1);
    x.Tap(XK_KP_2);
    bool firstWins = true;
    const auto steer = [&] {
        const bool wanted = FrontOf(x, window) < FrontStart;
        if (wanted != firstWins) {
            x.Tap(wanted ? XK_KP_2 : XK_KP_3);
            firstWins = wanted;
        }
    };
    figures.MovingPerSecond = RateOver(damage, SampleMs, Window, steer);
    figures.MovingBarPerStep = RateOver(damage, SampleMs, Bar, steer) / StepsPerSecond;

    x.Tap(XK_Escape);
    Sleep(SettleMs);
    figures.PausedPerSecond = RateOver(damage, SampleMs, Window);
    return run.Close(CloseTimeoutMs);
}

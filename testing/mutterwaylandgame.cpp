#include "mutterwaylandgame.h"

#include "gamescreen.h"
#include "swaygame.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace {

// Generous: a compositor that has only just started may take a while to map the game on a
// busy machine.
constexpr int WindowLimitMs = 30000;
// How long the window must stay where it was found to count as placed.
constexpr int SettledMs = 50;
// The rows of the bar, and how far below the client area's top it starts.
constexpr int BarRows = 21;
constexpr int BarTop = 40;
// The evdev codes of mutter's close: Alt+F4.
constexpr unsigned int KeyF4 = 62;

QRgb Opaque(QRgb pixel)
{
    return pixel | 0xFF000000U;
}

// The game's window in a picture of the whole monitor. The bar gives the client area's left edge,
// its top and its width: it is the only run of blue and then red, the client area wide, that
// stands the bar's height. Below the bar the client area and Qt's border around it are both of
// the window's own colour, down to the bottom of the frame; the border is as wide below as on
// the left. Empty when the picture shows no such window.
struct Found
{
    QRect client;
    QRect frame;
    QRgb background = 0;
};

Found FindWindow(const QImage &screen)
{
    const QRgb blue = Screen::Blue.rgb();
    const QRgb red = Screen::Red.rgb();
    const auto at = [&screen](int x, int y) {
        return Opaque(screen.pixel(x, y));
    };
    const int width = screen.width();
    const int height = screen.height();
    for (int y = BarTop; y + BarRows < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) != blue || (x > 0 && at(x - 1, y) == blue)) {
                continue;
            }
            int end = x;
            while (end < width && at(end, y) == blue) {
                ++end;
            }
            while (end < width && at(end, y) == red) {
                ++end;
            }
            const int barWidth = end - x;
            if (barWidth < Screen::Bar.width() / 2 || at(x, y - 1) == blue ||
                at(x, y + BarRows - 1) != blue || at(x, y + BarRows) == blue) {
                continue;
            }
            Found found;
            found.background = at(x, y + BarRows);
            const int top = y - BarTop;
            for (int row = top; row < y; ++row) {
                if (at(x, row) != found.background) {
                    return {};
                }
            }
            int left = x;
            while (left > 0 && at(left - 1, y + BarRows) == found.background) {
                --left;
            }
            int bottom = y + BarRows;
            while (bottom + 1 < height && at(x, bottom + 1) == found.background) {
                ++bottom;
            }
            const int border = x - left;
            int above = top;
            while (above > 0 && at(x, above - 1) == found.background) {
                --above;
            }
            found.client = QRect(QPoint(x, top), QPoint(end - 1, bottom - border));
            found.frame = QRect(QPoint(left, above), QPoint(end - 1 + border, bottom));
            return found;
        }
    }
    return {};
}

} // namespace

MutterWaylandDisplay::MutterWaylandDisplay() : session_(1, WaylandSession::Compositor::Mutter)
{
    const auto prepare = [this](QProcess &process) {
        session_.Prepare(process, QStringLiteral(MURUTEKA_MUTTER_SCREENCAST), {});
    };
    // The screen cast first: its client waits for mutter's interfaces on the bus.
    if (!session_.IsRunning()) {
        failure_ = session_.Failure();
    } else if (!screen_.Start(prepare)) {
        failure_ = screen_.Failure();
    } else if (!keyboard_.Start(session_, QStringLiteral(MURUTEKA_MUTTER_KEYBOARD)) ||
               !keyboard_.Tap(VirtualKeyboard::LeftShift)) {
        // The first key of a fresh mutter may go nowhere, on a busy machine: a Shift, which
        // changes nothing, so that the Num Lock that each game starts with is not the one.
        failure_ = keyboard_.Failure();
    }
}

std::unique_ptr<GameUnderTest> MutterWaylandDisplay::NewGame(const QString &binary)
{
    return std::make_unique<MutterWaylandGame>(session_, keyboard_, screen_, binary);
}

MutterWaylandGame::MutterWaylandGame(const WaylandSession &session, VirtualKeyboard &keyboard,
                                     const ScreenCast &screen, QString binary)
    : session_(session), keyboard_(keyboard), screen_(screen), binary_(std::move(binary))
{}

bool MutterWaylandGame::Launch(const QStringList &environment, const QStringList &arguments)
{
    // As GNOME's session hands them to the programs it starts, and the platform the player
    // named.
    const QStringList desktop{
        QStringLiteral("XDG_SESSION_TYPE=wayland"),
        QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
        QStringLiteral("QT_QPA_PLATFORM=wayland"),
    };
    session_.Prepare(process_.Process(), binary_, arguments, desktop + environment);
    return process_.Launch();
}

bool MutterWaylandGame::Start(const QStringList &environment, const QStringList &arguments)
{
    const QRect monitor(QPoint(0, 0), screen_.Size());
    QElapsedTimer clock;
    clock.start();
    // The window of a game before may still be on the screen for a moment.
    while (!FindWindow(screen_.Grab(monitor)).client.isEmpty()) {
        if (clock.elapsed() > WindowLimitMs) {
            return false;
        }
        QThread::msleep(10);
    }
    if (!Launch(environment, arguments)) {
        return false;
    }
    clock.restart();
    QElapsedTimer settled;
    Found last;
    while (clock.elapsed() < WindowLimitMs && IsRunning()) {
        const Found found = FindWindow(screen_.Grab(monitor));
        if (found.client.isEmpty() || found.client != last.client) {
            last = found;
            settled.start();
        } else if (settled.elapsed() >= SettledMs) {
            client_ = found.client;
            frame_ = found.frame;
            background_ = found.background;
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

QImage MutterWaylandGame::Grab(const QRect &area) const
{
    Follow();
    return screen_.Grab(area.translated(client_.topLeft()));
}

void MutterWaylandGame::Follow() const
{
    if (client_.isEmpty() || screen_.Pictures() == followed_) {
        return;
    }
    followed_ = screen_.Pictures();
    // The bar's top left corner, the window's colour above it, and no more bar left of it.
    const int left = client_.x() > 0 ? 1 : 0;
    const QImage corner =
        screen_.Grab(QRect(client_.topLeft() + QPoint(-left, BarTop - 1), QSize(1 + left, 2)));
    const QRgb before = Opaque(corner.pixel(0, 1));
    if (Opaque(corner.pixel(left, 0)) == background_ &&
        Opaque(corner.pixel(left, 1)) == Screen::Blue.rgb() &&
        (left == 0 || (before != Screen::Blue.rgb() && before != Screen::Red.rgb()))) {
        return;
    }
    const Found found = FindWindow(screen_.Grab(QRect(QPoint(0, 0), screen_.Size())));
    if (!found.client.isEmpty()) {
        client_ = found.client;
        frame_ = found.frame;
    }
}

bool MutterWaylandGame::IsShown() const
{
    // The client area's top and bottom rows hold nothing but the window's colour, and the
    // bar's first row starts blue and ends blue or red.
    if (client_.isEmpty()) {
        return false;
    }
    const QImage client = Grab(QRect(QPoint(0, 0), client_.size()));
    const int right = client.width() - 1;
    for (int x = 0; x <= right; ++x) {
        if (Opaque(client.pixel(x, 0)) != background_ ||
            Opaque(client.pixel(x, client.height() - 1)) != background_) {
            return false;
        }
    }
    const QRgb first = Opaque(client.pixel(0, BarTop));
    const QRgb last = Opaque(client.pixel(right, BarTop));
    return first == Screen::Blue.rgb() && (last == Screen::Blue.rgb() || last == Screen::Red.rgb());
}

bool MutterWaylandGame::Press(GameKey key)
{
    return keyboard_.Press(WaylandGame::Code(key));
}

bool MutterWaylandGame::Release(GameKey key)
{
    return keyboard_.Release(WaylandGame::Code(key));
}

bool MutterWaylandGame::RequestClose()
{
    // At once, so that the close comes as soon after the call as it can. mutter closes the
    // window that has the keyboard, which is the game's while it is alone on the screen.
    const QString alt = QString::number(VirtualKeyboard::LeftAlt);
    const QString f4 = QString::number(KeyF4);
    return keyboard_.SendAll({QStringLiteral("down ") + alt, QStringLiteral("down ") + f4,
                              QStringLiteral("up ") + f4, QStringLiteral("up ") + alt});
}

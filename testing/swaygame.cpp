/*
 * Runs the game under test inside a headless sway session and feeds it keys through a virtual
 * keyboard. The display owns the session and the keyboard; each game it makes holds references to
 * both, so the display must outlive its games. Launch only starts the process, while Start also
 * waits for the window and records its owner and place, which the grabbing, closing and visibility
 * calls in the header rely on.
 */
#include "swaygame.h"

#include "waylandtap.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace {

// Generous: a window manager that has only just started may take a while to frame the game
// on a busy machine.
constexpr int WindowLimitMs = 30000;

} // namespace

SwayDisplay::SwayDisplay(int scale) : session_(scale), scale_(scale)
{
    if (!session_.IsRunning()) {
        // The keyboard joins the session's seat, so it is started only once the session runs. An
        // empty failure_ is what IsRunning reports as success.
        failure_ = session_.Failure();
    } else if (!keyboard_.Start(session_, QStringLiteral(MURUTEKA_VIRTUAL_KEYBOARD))) {
        failure_ = keyboard_.Failure();
    }
}

std::unique_ptr<GameUnderTest> SwayDisplay::NewGame(const QString &binary)
{
    return NewWaylandGame(binary);
}

std::unique_ptr<WaylandGame> SwayDisplay::NewWaylandGame(const QString &binary)
{
    return std::make_unique<WaylandGame>(session_, keyboard_, binary, scale_);
}

WaylandGame::WaylandGame(const WaylandSession &session, VirtualKeyboard &keyboard, QString binary,
                         int scale)
    : session_(session), keyboard_(keyboard), binary_(std::move(binary)), scale_(scale)
{}

bool WaylandGame::Launch(const QStringList &environment, const QStringList &arguments)
{
    QStringList settings = QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")} + environment;
    // Launch reads the tap here, so one set later has no effect on a game already started.
    if (tap_ != nullptr) {
        settings.append(QStringLiteral("WAYLAND_DISPLAY=") + tap_->Display());
    }
    session_.Prepare(process_.Process(), binary_, arguments, settings);
    return process_.Launch();
}

bool WaylandGame::Start(const QStringList &environment, const QStringList &arguments)
{
    if (!Launch(environment, arguments)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Set before the first lookup, since the compositor knows the window by this process. After
    // Launch alone it stays 0 and window_ stays empty.
    owner_ = tap_ != nullptr ? WaylandTap::Owner() : Pid();
    // Gives up early if the game exits; on a timeout the game is left running.
    while (clock.elapsed() < WindowLimitMs && IsRunning()) {
        // The rectangle is kept from the first sighting, and Grab offsets its area by that corner.
        window_ = session_.WindowOf(owner_);
        if (!window_.isEmpty()) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

unsigned int WaylandGame::Code(GameKey key)
{
    using Key = VirtualKeyboard;
    switch (key) {
    case GameKey::Main1:
        return Key::Main1;
    case GameKey::Main2:
        return Key::Main2;
    case GameKey::Main3:
        return Key::Main3;
    case GameKey::Pad1:
        return Key::Pad1;
    case GameKey::Pad2:
        return Key::Pad2;
    case GameKey::Pad3:
        return Key::Pad3;
    case GameKey::PadEnter:
        return Key::PadEnter;
    case GameKey::Escape:
        return Key::Escape;
    case GameKey::Enter:
        return Key::Enter;
    case GameKey::Space:
        return Key::Space;
    case GameKey::Tab:
        return Key::Tab;
    case GameKey::Left:
        return Key::Left;
    case GameKey::Right:
        return Key::Right;
    case GameKey::Up:
        return Key::Up;
    case GameKey::Down:
        return Key::Down;
    case GameKey::LeftShift:
        return Key::LeftShift;
    case GameKey::RightShift:
        return Key::RightShift;
    case GameKey::LeftCtrl:
        return Key::LeftCtrl;
    case GameKey::LeftAlt:
        return Key::LeftAlt;
    case GameKey::Compose:
        return Key::Compose;
    }
    // Reached only by a value outside the cases above; without a default label, compilers can warn
    // of an unhandled key.
    return 0;
}

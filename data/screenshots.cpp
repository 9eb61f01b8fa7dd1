// Takes the README's pictures from the built game under a private X server: the pause with its
// speed slider, a match in play, and the rematch button after a match.
// Usage: screenshots BINARY OUTPUT_DIR

#include "gamedisplay.h"
#include "gamescreen.h"
#include "player.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QTextStream>

#include <cstdlib>

namespace {

const QRect Client(0, 0, 638, 444);
constexpr int Patience = 10000;

QTextStream &Errors()
{
    static QTextStream stream(stderr);
    return stream;
}

bool Save(const QImage &image, const QString &file)
{
    if (image.isNull() || !image.save(file, "PNG")) {
        Errors() << "screenshots: could not take " << file << Qt::endl;
        return false;
    }
    QTextStream(stdout) << file << Qt::endl;
    return true;
}

// The first grab of the whole client area for which `ready` holds, or a null image.
QImage Shot(const GameUnderTest &game, const std::function<bool(const QImage &)> &ready)
{
    QImage shot;
    return game.WaitFor(Client, ready, Patience, &shot) ? shot : QImage();
}

bool Inked(const QImage &client, const QRect &area)
{
    return Screen::HasInk(client.copy(area));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        Errors() << "usage: screenshots BINARY OUTPUT_DIR" << Qt::endl;
        return EXIT_FAILURE;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const std::unique_ptr<GameDisplay> display = MakeDisplay(QStringLiteral("x11"));
    if (!display->IsRunning()) {
        Errors() << "screenshots: " << display->Failure() << Qt::endl;
        return EXIT_FAILURE;
    }
    const std::unique_ptr<GameUnderTest> game = display->NewGame(QString::fromLocal8Bit(argv[1]));
    Player player(*game);
    if (!player.Start()) {
        Errors() << "screenshots: the game showed no first step: " << player.Seen() << Qt::endl;
        return EXIT_FAILURE;
    }

    // Paused, with the slider moved to the slowest level, which also gives the match in play a
    // pace slow enough to catch.
    bool saved = player.Pause();
    for (int level = 0; level < Screen::SlowestLevel; ++level) {
        game->Tap(GameKey::Right);
    }
    saved = player.WaitForLevel(Screen::SlowestLevel) && saved;
    saved = Save(game->Grab(Client), output.filePath(QStringLiteral("pause.png"))) && saved;
    game->Tap(GameKey::Enter);

    // The first player takes the lead with rock; then the second player's paper pushes back.
    game->Tap(GameKey::Main1);
    player.WaitForFront([](int front) { return front >= 400; }, "the first player's lead");
    game->Tap(GameKey::Pad3);
    const auto pushedBack = [](const QImage &client) {
        const int front = Screen::SplitOf(client.copy(Screen::Bar));
        return front > 330 && front < 390 && Inked(client, Screen::Hand1) &&
               Inked(client, Screen::Hand2) && Inked(client, Screen::Shout1);
    };
    saved = Save(Shot(*game, pushedBack), output.filePath(QStringLiteral("match.png"))) && saved;

    // Scissors against paper: the first player wins the match, and the rematch button waits.
    game->Tap(GameKey::Main2);
    QImage last;
    const auto rematchStill = [&last](const QImage &client) {
        const bool still = client == last;
        last = client;
        return Inked(client, Screen::Command2) && still;
    };
    saved =
        Save(Shot(*game, rematchStill), output.filePath(QStringLiteral("rematch.png"))) && saved;
    if (!player.Seen().isEmpty()) {
        Errors() << "screenshots: " << player.Seen() << Qt::endl;
    }

    const QString ending = game->CloseAndCheck(Patience);
    if (!ending.isEmpty()) {
        Errors() << "screenshots: " << ending << Qt::endl;
        return EXIT_FAILURE;
    }
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Takes the README's pictures from the built game under a private X server: the pause with its
// speed slider, a match in play, and the rematch button after a match.
// Usage: screenshots BINARY OUTPUT_DIR

#include "gamescreen.h"
#include "x11game.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QTextStream>

#include <X11/keysym.h>

#include <cstdlib>

namespace {

const QRect Client(0, 0, 638, 444);
const QRect Hand1(88, 16, 57, 17);  // Label3
const QRect Hand2(488, 16, 73, 17); // Label4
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
QImage Shot(const XSession &session, unsigned long window,
            const std::function<bool(const QImage &)> &ready)
{
    QImage shot;
    const bool taken = session.WaitFor(
        window, Client,
        [&shot, &ready](const QImage &image) {
            shot = image;
            return ready(image);
        },
        Patience);
    return taken ? shot : QImage();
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
    const X11Display display;
    if (!display.IsRunning()) {
        Errors() << "screenshots: " << display.Failure() << Qt::endl;
        return EXIT_FAILURE;
    }
    const XSession &session = display.Session();
    X11Game game(session, display.Display(), QString::fromLocal8Bit(argv[1]));
    if (!game.Start()) {
        Errors() << "screenshots: the game showed no window (" << game.Ending() << ")" << Qt::endl
                 << game.Errors();
        return EXIT_FAILURE;
    }
    const unsigned long window = game.Window();
    session.SetNumLock(true);

    // Paused, with the slider moved to the slowest level, which also gives the match in play a
    // pace slow enough to catch.
    session.Tap(XK_Escape);
    const QImage fastest =
        Shot(session, window, [](const QImage &client) { return Inked(client, Screen::Command1); });
    session.Tap(XK_End);
    QImage last;
    bool saved = Save(Shot(session, window,
                           [&fastest, &last](const QImage &client) {
                               const QImage slider = client.copy(Screen::HScroll1);
                               const bool still = slider == last;
                               last = slider;
                               return still && slider != fastest.copy(Screen::HScroll1);
                           }),
                      output.filePath(QStringLiteral("pause.png")));
    session.Tap(XK_Return);

    // The first player takes the lead with rock; then the second player's paper pushes back.
    session.Tap(XK_1);
    session.WaitFor(
        window, Screen::Bar, [](const QImage &bar) { return Screen::SplitOf(bar) >= 400; },
        Patience);
    session.Tap(XK_KP_3);
    saved = Save(Shot(session, window,
                      [](const QImage &client) {
                          const int front = Screen::SplitOf(client.copy(Screen::Bar));
                          return front > 330 && front < 390 && Inked(client, Hand1) &&
                                 Inked(client, Hand2) && Inked(client, Screen::Shout1);
                      }),
                 output.filePath(QStringLiteral("match.png"))) &&
            saved;

    // Scissors against paper: the first player wins the match, and the rematch button waits.
    session.Tap(XK_2);
    last = QImage();
    saved = Save(Shot(session, window,
                      [&last](const QImage &client) {
                          const bool still = client == last;
                          last = client;
                          return Inked(client, Screen::Command2) && still;
                      }),
                 output.filePath(QStringLiteral("rematch.png"))) &&
            saved;

    const QString ending = game.CloseAndCheck(Patience);
    if (!ending.isEmpty()) {
        Errors() << "screenshots: " << ending << Qt::endl;
        return EXIT_FAILURE;
    }
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}

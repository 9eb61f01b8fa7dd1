#ifndef MURUTEKA_TESTING_WINEGAME_H
#define MURUTEKA_TESTING_WINEGAME_H

#include "gamedisplay.h"
#include "x11game.h"

#include <QProcess>
#include <QTemporaryDir>

class WineGame;

// The Windows program under Wine, which is an X11 client: a private Xvfb driven with XTEST, an
// openbox that frames the game as a desktop does, and a Wine prefix of the display's own, made
// afresh with Wine's own fonts brought into it.
class WineDisplay : public GameDisplay
{
public:
    // Windows' font scale in dots per inch (96 unless told), the desktop's as the player sets
    // it; a larger screen than the other backends' holds the window at the largest scales.
    explicit WineDisplay(int dpi = 96);
    ~WineDisplay() override;
    WineDisplay(const WineDisplay &) = delete;
    WineDisplay &operator=(const WineDisplay &) = delete;
    WineDisplay(WineDisplay &&) = delete;
    WineDisplay &operator=(WineDisplay &&) = delete;

    QString Name() const override { return QStringLiteral("wine"); }
    bool IsRunning() const override;
    QString Failure() const override;
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    // The game with what only an X display and Wine can do to it (other buttons, popups, probes).
    std::unique_ptr<WineGame> NewWineGame(const QString &exe);
    const XSession &Session() const { return x11_.Session(); }
    // The X server and its openbox, for a Linux program beside the Windows one.
    X11Display &X11() { return x11_; }

    // Starts a wineserver that stays up, with Wine's own background programs, once the games
    // have ended: as on a machine where another Windows program has run. A game that keeps
    // the server finds it warm; one that does not ends it.
    bool StartLastingServer();

    // What a program of this prefix runs with.
    QStringList Environment() const;
    // How long making the prefix took.
    double PrefixMs() const { return prefixMs_; }

private:
    bool StartWindowManager();
    bool MakePrefix();
    bool SetDpi(int dpi);
    // Runs a program of Wine's in the prefix to its end; false if it failed.
    bool RunWine(const QString &program, const QStringList &arguments, int timeoutMs);
    QString PrefixPath() const;

    X11Display x11_;
    QTemporaryDir wmConfig_;
    // The folder the prefix is made in: Wine makes a prefix only inside a folder of its user's.
    QTemporaryDir prefixHome_;
    QProcess windowManager_;
    QString failure_;
    double prefixMs_ = -1;
};

// The game as `wine muruteka.exe`: Wine runs the program in the process it was started as, so
// the X11 backend finds its window by that process's id as for any other program.
class WineGame : public X11Game
{
public:
    WineGame(const XSession &session, const QString &display, QString exe, QStringList environment);

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    // Start leaves the wineserver that runs already, and starts the game in it, rather than in
    // one of its own; Num Lock is then as that server last saw it. Set before Start.
    void KeepServer() { keepServer_ = true; }

    // Runs the tests' own Windows program that does to the game's window what Windows does
    // (windowprobe.exe, built beside the game), in the game's prefix, to its end; true when it
    // ended with status 0. `output` gets what it printed, or why it failed.
    bool Probe(const QStringList &arguments, QString *output) const;
    // Tells the window, as Windows does after a move to a monitor of another scale, that its
    // dots per inch went from `from` to `to`.
    bool ChangeDpi(int from, int to, QString *failure) const;

private:
    QString exe_;
    QStringList environment_;
    bool keepServer_ = false;
};

#endif

#ifndef MURUTEKA_TESTING_WINEGAME_H
#define MURUTEKA_TESTING_WINEGAME_H

#include "gamedisplay.h"
#include "x11game.h"

#include <QProcess>
#include <QTemporaryDir>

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

private:
    QString exe_;
    QStringList environment_;
};

#endif

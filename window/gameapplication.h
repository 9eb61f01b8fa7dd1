#ifndef MURUTEKA_WINDOW_GAMEAPPLICATION_H
#define MURUTEKA_WINDOW_GAMEAPPLICATION_H

#include <QApplication>

// The game's application object. While a screen reader listens, the toolkit hands it every key
// before the game and waits for its answer, and the reader keeps those it takes for its own
// commands: Orca takes the keypad's digits for its review commands unless Num Lock is on, and
// the toolkit does not tell it that Num Lock is on. The players' hand keys therefore go straight
// to the game, past the reader, both players' alike, so that neither waits on the reader's
// answer while the other does not; the other keys, which the reader may need, still reach it.
class GameApplication : public QApplication
{
public:
    GameApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

#endif

#ifndef MURUTEKA_TESTING_GAMETEST_H
#define MURUTEKA_TESTING_GAMETEST_H

// What the real-window suites share with each other: the phases as rows of a table, and the end
// of the game that a test leaves behind. Only for programs that link Qt's test library.

#include "player.h"

#include <QMetaType>
#include <QString>
#include <QTest>

#include <initializer_list>
#include <memory>

Q_DECLARE_METATYPE(Phase)

// Closing ends the game within this. What it draws after the close tells whether it stopped at
// once; the exit itself may take what a loaded machine, or a sanitizer's leak check, needs.
inline constexpr int CloseLimitMs = Player::Soon;

// A phase in words, as a row of a table names it.
inline const char *PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::Playing:
        return "playing";
    case Phase::Pushing:
        return "pushing";
    case Phase::PushingSlowest:
        return "between two slow steps";
    case Phase::Finishing:
        return "finishing";
    case Phase::AwaitingRematch:
        return "awaiting the rematch";
    case Phase::Paused:
        return "paused";
    }
    return "?";
}

// A column "phase" and a row for each of `phases`, named for it.
inline void AddPhaseRows(std::initializer_list<Phase> phases)
{
    QTest::addColumn<Phase>("phase");
    for (const Phase phase : phases) {
        QTest::newRow(PhaseName(phase)) << phase;
    }
}

// What a test's cleanup does with the game it leaves, whichever way it went: closes it as a
// player would after a test that passed, and drops it. Empty when the game ended cleanly and
// reported nothing, otherwise what went wrong.
template <typename Game> QString EndTestGame(std::unique_ptr<Game> &game)
{
    QString ending;
    if (game) {
        ending = game->AfterTest(!QTest::currentTestFailed(), Player::Soon);
    }
    game.reset();
    return ending;
}

// The same, and drops the game's player first.
template <typename Game>
QString EndTestGame(std::unique_ptr<Game> &game, std::unique_ptr<Player> &player)
{
    player.reset();
    return EndTestGame(game);
}

#endif

#include "window/routines.h"

#include <QCoreApplication>
#include <QTest>

#include <array>
#include <functional>

namespace {

// Runs what each test gives it as the routines, and counts what the routines ask of it.
class FakeHost : public Routines::Host
{
public:
    std::array<std::function<void()>, 2> routine;
    std::array<int, 2> runs{};
    std::array<int, 2> depth{};
    std::array<int, 2> deepest{};
    int presents = 0;
    int takeDowns = 0;

    void RunRoutine(Timer timer) override
    {
        const auto at = static_cast<std::size_t>(timer);
        ++runs.at(at);
        deepest.at(at) = std::max(deepest.at(at), ++depth.at(at));
        if (routine.at(at)) {
            routine.at(at)();
        }
        --depth.at(at);
    }
    void Present() override { ++presents; }
    void TakeDown() override { ++takeDowns; }
};

constexpr std::size_t At(Timer timer)
{
    return static_cast<std::size_t>(timer);
}

Timer Other(Timer timer)
{
    return timer == Timer::Timer1 ? Timer::Timer2 : Timer::Timer1;
}

} // namespace

class RoutinesTest : public QObject
{
    Q_OBJECT

private slots:
    void runsWhileEnabled_data();
    void runsWhileEnabled();
    void oneRunPerStartOfARoutineThatStopsItself_data();
    void oneRunPerStartOfARoutineThatStopsItself();
    void neverReenteredWhileItPumps_data();
    void neverReenteredWhileItPumps();
    void presentsBeforePumpingAndAfterARun();
    void closeStopsEveryTimerAndTakesDownOnce();
    void closeInsideARoutineWaitsForItToUnwind_data();
    void closeInsideARoutineWaitsForItToUnwind();

private:
    static void TimerColumn();
};

void RoutinesTest::TimerColumn()
{
    QTest::addColumn<Timer>("timer");
    QTest::newRow("Timer1") << Timer::Timer1;
    QTest::newRow("Timer2") << Timer::Timer2;
}

void RoutinesTest::runsWhileEnabled_data()
{
    TimerColumn();
}

void RoutinesTest::runsWhileEnabled()
{
    QFETCH(Timer, timer);

    FakeHost host;
    Routines routines(host);
    routines.Start(timer);
    QTRY_VERIFY(host.runs.at(At(timer)) >= 3);
    routines.Stop(timer);
    const int runs = host.runs.at(At(timer));
    QTest::qWait(20);
    QCOMPARE(host.runs.at(At(timer)), runs);
    QCOMPARE(host.runs.at(At(Other(timer))), 0);
}

void RoutinesTest::oneRunPerStartOfARoutineThatStopsItself_data()
{
    TimerColumn();
}

void RoutinesTest::oneRunPerStartOfARoutineThatStopsItself()
{
    QFETCH(Timer, timer);

    FakeHost host;
    Routines routines(host);
    host.routine.at(At(timer)) = [&routines, timer] {
        routines.Stop(timer);
    };
    for (int start = 1; start <= 3; ++start) {
        routines.Start(timer);
        QTRY_COMPARE(host.runs.at(At(timer)), start);
        QTest::qWait(10);
        QCOMPARE(host.runs.at(At(timer)), start);
    }
}

void RoutinesTest::neverReenteredWhileItPumps_data()
{
    TimerColumn();
}

void RoutinesTest::neverReenteredWhileItPumps()
{
    QFETCH(Timer, timer);

    // The routine waits, pumping events, until the other routine has run a few times; it starts
    // its own timer again meanwhile, as the flow may.
    FakeHost host;
    Routines routines(host);
    bool waited = false;
    host.routine.at(At(timer)) = [&] {
        if (waited) {
            routines.Stop(timer);
            return;
        }
        waited = true;
        routines.Start(timer);
        while (host.runs.at(At(Other(timer))) < 3) {
            QVERIFY(routines.Pump());
        }
        routines.Stop(Other(timer));
    };
    routines.Start(timer);
    routines.Start(Other(timer));
    // Started again while it ran: one more run once it has returned, and no more.
    QTRY_COMPARE(host.runs.at(At(timer)), 2);
    QCOMPARE(host.deepest.at(At(timer)), 1);
    QCOMPARE(host.deepest.at(At(Other(timer))), 1);
    QTest::qWait(10);
    QCOMPARE(host.runs.at(At(timer)), 2);
}

void RoutinesTest::presentsBeforePumpingAndAfterARun()
{
    FakeHost host;
    Routines routines(host);
    QVERIFY(routines.Pump());
    QCOMPARE(host.presents, 1);
    int presentsInRun = -1;
    host.routine.at(At(Timer::Timer1)) = [&] {
        presentsInRun = host.presents;
        routines.Stop(Timer::Timer1);
    };
    routines.Start(Timer::Timer1);
    QTRY_COMPARE(host.runs.at(At(Timer::Timer1)), 1);
    // A paused match returns without pumping: what it drew last is sent all the same.
    QCOMPARE(presentsInRun, 1);
    QCOMPARE(host.presents, 2);
}

void RoutinesTest::closeStopsEveryTimerAndTakesDownOnce()
{
    FakeHost host;
    Routines routines(host);
    routines.Start(Timer::Timer1);
    routines.Start(Timer::Timer2);
    QVERIFY(!routines.Closed());
    routines.Close();
    QVERIFY(routines.Closed());
    // Taken down from the event loop, not on the spot.
    QCOMPARE(host.takeDowns, 0);
    QVERIFY(!routines.Ending());
    QTRY_COMPARE(host.takeDowns, 1);
    QVERIFY(routines.Ending());
    routines.Close();
    routines.Start(Timer::Timer1);
    QVERIFY(!routines.Pump());
    QTest::qWait(10);
    QCOMPARE(host.takeDowns, 1);
    QCOMPARE(host.runs, (std::array<int, 2>{0, 0}));
    QCOMPARE(host.presents, 0);
}

void RoutinesTest::closeInsideARoutineWaitsForItToUnwind_data()
{
    TimerColumn();
}

void RoutinesTest::closeInsideARoutineWaitsForItToUnwind()
{
    QFETCH(Timer, timer);

    // The close comes while the routine waits; it goes on pumping as the flow's waits do, but
    // the pump says the window is closed and nothing is taken down from under the routine.
    FakeHost host;
    Routines routines(host);
    int takeDownsInside = -1;
    int presentsAtClose = -1;
    host.routine.at(At(timer)) = [&] {
        routines.Close();
        presentsAtClose = host.presents;
        for (int pump = 0; pump < 5; ++pump) {
            QVERIFY(!routines.Pump());
            QCoreApplication::processEvents();
        }
        takeDownsInside = host.takeDowns;
    };
    routines.Start(timer);
    QTRY_COMPARE(host.takeDowns, 1);
    QCOMPARE(takeDownsInside, 0);
    QCOMPARE(host.runs.at(At(timer)), 1);
    // Nothing more is sent to the screen once closed.
    QCOMPARE(host.presents, presentsAtClose);
}

QTEST_GUILESS_MAIN(RoutinesTest)
#include "routinestest.moc"

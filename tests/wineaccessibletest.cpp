#include "gametest.h"
#include "player.h"
#include "winegame.h"

#include <QTest>

#include <memory>

namespace {

// Active Accessibility's state bits, as oleacc.h has them.
constexpr quint32 Focused = 0x4;
constexpr quint32 Invisible = 0x8000;

// One object of the window as the probe prints it.
struct Found
{
    int Depth = 0;
    long Role = 0;
    quint32 State = 0;
    // Whether the object is the game's own rather than Windows' for the control's class.
    bool Own = false;
    QString Name;
};

QList<Found> Parse(const QString &output)
{
    QList<Found> found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Wine's console ends each line with a carriage return too.
        const QStringList fields = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        if (fields.size() >= 6) {
            found.append({fields[0].toInt(), fields[1].toLong(), fields[3].toUInt(nullptr, 16),
                          fields[4] == QLatin1String("1"), fields[5]});
        }
    }
    return found;
}

// The labels that show their text in every phase.
const QStringList Always{
    QStringLiteral("1Player"),
    QStringLiteral("2Player"),
    QStringLiteral("1Player 1:グー  2:チョキ 3:パー"),
    QStringLiteral("2Player(ﾃﾝｷｰ) 1:グー        2:チョキ  3:パー"),
    QStringLiteral("ESC:速度調整"),
};
const QString Rematch = QStringLiteral("もういっちょ！(Press Enter or Space)");
const QString Fastest = QStringLiteral("最速");
const QString Slowest = QStringLiteral("遅い");
const QString Slider = QStringLiteral("速度");
const QString Ok = QStringLiteral("OK");

} // namespace

// What a screen reader on Windows finds of the Windows program, read under Wine through Active
// Accessibility by the tests' own Windows program beside it: the window by its caption, every
// label by its text, the buttons and the slider "速度" by their names, which of them are shown,
// and which holds the focus. Windows would name a scroll bar "Horizontal", Wine by its text:
// the slider's object must be the game's own, which names it. Wine's oleacc gives every control
// the role of a plain client and no value, so the roles and the slider's level are not read.
class WineAccessibleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void controlsByName_data();
    void controlsByName();

private:
    std::unique_ptr<WineDisplay> display_;
    std::unique_ptr<WineGame> game_;
    std::unique_ptr<Player> player_;
};

void WineAccessibleTest::initTestCase()
{
    display_ = std::make_unique<WineDisplay>();
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
}

void WineAccessibleTest::cleanup()
{
    const QString ending = EndTestGame(game_, player_);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void WineAccessibleTest::controlsByName_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // The control that holds the focus, none while a match is played.
    QTest::addColumn<QString>("focused");
    QTest::newRow("playing") << Phase::Playing << QStringList{}
                             << QStringList{Rematch, Fastest, Slowest, Slider, Ok} << QString();
    QTest::newRow("paused") << Phase::Paused << QStringList{Fastest, Slowest, Slider, Ok}
                            << QStringList{Rematch} << Slider;
    // The second player won with paper, and their hand label says so.
    QTest::newRow("awaiting the rematch")
        << Phase::AwaitingRematch << QStringList{Rematch, QStringLiteral("パー")}
        << QStringList{Fastest, Slowest, Slider, Ok} << Rematch;
}

void WineAccessibleTest::controlsByName()
{
    QFETCH(Phase, phase);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QString, focused);

    game_ = display_->NewWineGame(qEnvironmentVariable("MURUTEKA_GAME"));
    player_ = std::make_unique<Player>(*game_);
    QVERIFY2(player_->Start(), qPrintable(player_->Seen()));
    QVERIFY2(player_->Reach(phase), qPrintable(player_->Seen()));

    QString output;
    QVERIFY2(game_->Probe({QStringLiteral("accessible")}, &output), qPrintable(output));
    const QList<Found> found = Parse(output);
    const QString seen = QStringLiteral("the probe found:\n") + output;
    QVERIFY2(!found.isEmpty() && found.first().Depth == 0 &&
                 found.first().Name == QStringLiteral("ムルテカ"),
             qPrintable(seen));
    const auto control = [&found](const QString &name) -> const Found * {
        for (const Found &object : found) {
            if (object.Depth == 1 && object.Name == name) {
                return &object;
            }
        }
        return nullptr;
    };
    for (const QString &name : Always + shown) {
        const Found *object = control(name);
        QVERIFY2(object != nullptr && (object->State & Invisible) == 0,
                 qPrintable(QStringLiteral("\"%1\" shown; %2").arg(name, seen)));
    }
    // Windows' own object names any scroll bar "Horizontal": the slider's is the game's.
    const Found *slider = control(Slider);
    QVERIFY2(slider != nullptr && slider->Own,
             qPrintable(QStringLiteral("\"%1\" the game's own object; %2").arg(Slider, seen)));
    for (const QString &name : hidden) {
        const Found *object = control(name);
        QVERIFY2(object != nullptr && (object->State & Invisible) != 0,
                 qPrintable(QStringLiteral("\"%1\" there and hidden; %2").arg(name, seen)));
    }
    for (const Found &object : found) {
        if (object.Depth == 1) {
            const bool holds = !focused.isEmpty() && object.Name == focused;
            QVERIFY2(
                ((object.State & Focused) != 0) == holds,
                qPrintable(QStringLiteral("the focus on \"%1\" alone; %2").arg(focused, seen)));
        }
    }
}

QTEST_GUILESS_MAIN(WineAccessibleTest)

#include "wineaccessibletest.moc"

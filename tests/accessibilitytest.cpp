#include "gamedisplay.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {

// An accessible object on the accessibility bus: the connection that serves it and its path.
struct AccessibleRef
{
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(AccessibleRef)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const AccessibleRef &ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    // Qt's D-Bus streaming wants this form, the argument handed back.
    // NOLINTNEXTLINE(bugprone-return-const-ref-from-parameter)
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AccessibleRef &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    // Qt's D-Bus streaming wants this form, the argument handed back.
    // NOLINTNEXTLINE(bugprone-return-const-ref-from-parameter)
    return argument;
}

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString ValueInterface = QStringLiteral("org.a11y.atspi.Value");

// AT-SPI's roles and states, as numbered on the bus.
constexpr uint AnyRole = 0;
constexpr uint RoleLabel = 29;
constexpr uint RoleProgressBar = 42;
constexpr uint RolePushButton = 43;
constexpr uint RoleScrollBar = 48;
constexpr uint StateFocused = 12;
constexpr uint StateShowing = 25;

// One accessible object as a screen reader reads it.
struct Node
{
    AccessibleRef ref;
    uint role = 0;
    QString name;
    QList<uint> states; // a bit set, 32 states per item
    bool Has(uint state) const
    {
        const auto word = static_cast<qsizetype>(state / 32);
        return word < states.size() && (states.at(word) & (1U << (state % 32))) != 0;
    }
};

} // namespace

// The running game as the desktop's accessibility bus shows it to a screen reader: the
// window, its labels, buttons and the speed slider, by role and name.
// Runs on a D-Bus session of its own (dbus-run-session), which starts the accessibility bus.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsCarryTheirNames();
    void speedSliderIsNamedAndShownWhenPaused();
    void rematchButtonSaysWhoWon();
    void handLabelsReadTheHands();
    void barTellsWhoIsAhead();

private:
    QVariant Property(const AccessibleRef &ref, const QString &interface,
                      const QString &name) const;
    Node Read(const AccessibleRef &ref) const;
    QList<AccessibleRef> Children(const AccessibleRef &ref) const;
    // Every object of the game's tree, the application itself first.
    QList<Node> Tree() const;
    // The first object of the role (or of any) with that name, or one with an empty path.
    Node Find(uint role, const QString &name) const;
    // All names of objects of that role, for a failure message.
    QString NamesOf(uint role) const;

    std::unique_ptr<GameDisplay> display_;
    std::unique_ptr<GameUnderTest> game_;
    std::unique_ptr<QDBusConnection> bus_;
    AccessibleRef application_;
};

void AccessibilityTest::initTestCase()
{
    qDBusRegisterMetaType<AccessibleRef>();
    qDBusRegisterMetaType<QList<AccessibleRef>>();
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "no D-Bus session: run the test under dbus-run-session");
    // Asking for the accessibility bus starts it, as a desktop session does before any program.
    // A plain message: an interface object would introspect the launcher and keep what it
    // learnt on the connection past the end of the test.
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    QVERIFY2(address.isValid(), qPrintable(address.error().message()));
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y")));
    QVERIFY2(bus_->isConnected(), qPrintable(bus_->lastError().message()));

    display_ = MakeDisplay(QStringLiteral("x11"));
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    game_ = display_->NewGame(QStringLiteral(MURUTEKA_BINARY));
    QVERIFY(game_->SetNumLock(true));
    // Qt speaks to the accessibility bus only when a screen reader runs, unless told to always.
    QVERIFY2(game_->Start({QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")}),
             qPrintable(game_->Ending() + QLatin1String(": ") + game_->Errors()));

    // The registry lists every program that registered, each by the name of its application.
    const AccessibleRef desktop{QStringLiteral("org.a11y.atspi.Registry"),
                                QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    QStringList seen;
    QElapsedTimer clock;
    clock.start();
    while (application_.service.isEmpty() && clock.elapsed() < 10000) {
        seen.clear();
        for (const AccessibleRef &child : Children(desktop)) {
            const QString name =
                Property(child, AccessibleInterface, QStringLiteral("Name")).toString();
            seen << name;
            if (name == QLatin1String("muruteka")) {
                application_ = child;
            }
        }
        QThread::msleep(20);
    }
    QVERIFY2(
        !application_.service.isEmpty(),
        qPrintable(QStringLiteral("applications seen: %1").arg(seen.join(QLatin1String(", ")))));
}

void AccessibilityTest::cleanupTestCase()
{
    if (game_) {
        const QString ending = game_->CloseAndCheck(5000);
        QVERIFY2(ending.isEmpty(), qPrintable(ending));
    }
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
}

QVariant AccessibilityTest::Property(const AccessibleRef &ref, const QString &interface,
                                     const QString &name) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << interface << name;
    const QDBusReply<QDBusVariant> reply = bus_->call(call);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

QList<AccessibleRef> AccessibilityTest::Children(const AccessibleRef &ref) const
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), AccessibleInterface, QStringLiteral("GetChildren"));
    const QDBusReply<QList<AccessibleRef>> reply = bus_->call(call);
    return reply.isValid() ? reply.value() : QList<AccessibleRef>();
}

Node AccessibilityTest::Read(const AccessibleRef &ref) const
{
    Node node;
    node.ref = ref;
    node.name = Property(ref, AccessibleInterface, QStringLiteral("Name")).toString();
    const QDBusReply<uint> role = bus_->call(QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), AccessibleInterface, QStringLiteral("GetRole")));
    node.role = role.isValid() ? role.value() : 0;
    const QDBusReply<QList<uint>> states = bus_->call(QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), AccessibleInterface, QStringLiteral("GetState")));
    if (states.isValid()) {
        node.states = states.value();
    }
    return node;
}

QList<Node> AccessibilityTest::Tree() const
{
    QList<Node> nodes{Read(application_)};
    for (qsizetype i = 0; i < nodes.size() && i < 200; ++i) {
        for (const AccessibleRef &child : Children(nodes.at(i).ref)) {
            nodes.append(Read(child));
        }
    }
    return nodes;
}

Node AccessibilityTest::Find(uint role, const QString &name) const
{
    for (const Node &node : Tree()) {
        if ((role == AnyRole || node.role == role) && node.name == name) {
            return node;
        }
    }
    return {};
}

QString AccessibilityTest::NamesOf(uint role) const
{
    QStringList names;
    for (const Node &node : Tree()) {
        if (node.role == role) {
            names << QLatin1Char('"') + node.name + QLatin1Char('"');
        }
    }
    return QStringLiteral("names of that role: %1").arg(names.join(QLatin1String(", ")));
}

void AccessibilityTest::controlsCarryTheirNames()
{
    QVERIFY2(!Find(AnyRole, QStringLiteral("ムルテカ")).ref.service.isEmpty(), "no window");
    for (const QString &name :
         {QStringLiteral("1Player"), QStringLiteral("2Player"),
          QStringLiteral("1Player 1:グー  2:チョキ 3:パー"), QStringLiteral("ESC:速度調整"),
          QStringLiteral("最速"), QStringLiteral("遅い")}) {
        QVERIFY2(!Find(RoleLabel, name).ref.service.isEmpty(),
                 qPrintable(name + QLatin1String(": ") + NamesOf(RoleLabel)));
    }
    for (const QString &name :
         {QStringLiteral("OK"), QStringLiteral("もういっちょ！(Press Enter or Space)")}) {
        QVERIFY2(!Find(RolePushButton, name).ref.service.isEmpty(),
                 qPrintable(name + QLatin1String(": ") + NamesOf(RolePushButton)));
    }
}

void AccessibilityTest::speedSliderIsNamedAndShownWhenPaused()
{
    const Node slider = Find(RoleScrollBar, QStringLiteral("速度"));
    QVERIFY2(!slider.ref.service.isEmpty(), qPrintable(NamesOf(RoleScrollBar)));
    QCOMPARE(Property(slider.ref, ValueInterface, QStringLiteral("MinimumValue")).toDouble(), 0.0);
    QCOMPARE(Property(slider.ref, ValueInterface, QStringLiteral("MaximumValue")).toDouble(), 4.0);
    QVERIFY(!slider.Has(StateShowing));

    // Paused, the slider is on screen and takes the keys; OK puts it away again.
    game_->Tap(GameKey::Escape);
    QTRY_VERIFY_WITH_TIMEOUT(Read(slider.ref).Has(StateShowing), 5000);
    QVERIFY(Read(slider.ref).Has(StateFocused));
    game_->Tap(GameKey::Right);
    QTRY_COMPARE_WITH_TIMEOUT(
        Property(slider.ref, ValueInterface, QStringLiteral("CurrentValue")).toDouble(), 1.0, 5000);
    QCOMPARE(Property(slider.ref, AccessibleInterface, QStringLiteral("Description")).toString(),
             QStringLiteral("0 最速 ～ 4 遅い、Enter で決定"));
    game_->Tap(GameKey::Left);
    game_->Tap(GameKey::Enter);
    QTRY_VERIFY_WITH_TIMEOUT(!Read(slider.ref).Has(StateShowing), 5000);
    // The focus is the window's again, where the players' keys go, and nothing hidden holds it.
    QVERIFY(!Read(slider.ref).Has(StateFocused));
    QVERIFY(!Find(RolePushButton, QStringLiteral("OK")).Has(StateFocused));
    QTRY_VERIFY_WITH_TIMEOUT(Find(AnyRole, QStringLiteral("ムルテカ")).Has(StateFocused), 5000);
}

void AccessibilityTest::rematchButtonSaysWhoWon()
{
    const Node rematch =
        Find(RolePushButton, QStringLiteral("もういっちょ！(Press Enter or Space)"));
    QVERIFY2(!rematch.ref.service.isEmpty(), qPrintable(NamesOf(RolePushButton)));
    game_->Tap(GameKey::Main1);
    QTRY_VERIFY_WITH_TIMEOUT(Read(rematch.ref).Has(StateShowing), 10000);
    QVERIFY(Read(rematch.ref).Has(StateFocused));
    QCOMPARE(Property(rematch.ref, AccessibleInterface, QStringLiteral("Description")).toString(),
             QStringLiteral("1Player の勝ち"));
    game_->Tap(GameKey::Enter);
    QTRY_VERIFY_WITH_TIMEOUT(!Read(rematch.ref).Has(StateShowing), 5000);
    QVERIFY(!Read(rematch.ref).Has(StateFocused));
    QTRY_VERIFY_WITH_TIMEOUT(Find(AnyRole, QStringLiteral("ムルテカ")).Has(StateFocused), 5000);
}

void AccessibilityTest::handLabelsReadTheHands()
{
    game_->Tap(GameKey::Pad2);
    game_->Tap(GameKey::Main2);
    QTRY_VERIFY2_WITH_TIMEOUT(!Find(RoleLabel, QStringLiteral("チョキ")).ref.service.isEmpty(),
                              qPrintable(NamesOf(RoleLabel)), 5000);
}

void AccessibilityTest::barTellsWhoIsAhead()
{
    const Node bar = Find(RoleProgressBar, QStringLiteral("前線"));
    QVERIFY2(!bar.ref.service.isEmpty(), qPrintable(NamesOf(RoleProgressBar)));
    QVERIFY(bar.Has(StateShowing));
    QCOMPARE(Property(bar.ref, ValueInterface, QStringLiteral("MaximumValue")).toDouble(), 640.0);
    // Rock against the second player's scissors: the first player pushes to the end.
    game_->Tap(GameKey::Main1);
    QTRY_COMPARE_WITH_TIMEOUT(
        Property(bar.ref, ValueInterface, QStringLiteral("CurrentValue")).toDouble(), 640.0, 10000);
    QCOMPARE(Property(bar.ref, AccessibleInterface, QStringLiteral("Description")).toString(),
             QStringLiteral("1Player が優勢"));
}

QTEST_GUILESS_MAIN(AccessibilityTest)
#include "accessibilitytest.moc"

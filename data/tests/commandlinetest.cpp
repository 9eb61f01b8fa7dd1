#include "gamescreen.h"
#include "x11game.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The built game's command line: its own two options, the start without a display, the
// toolkit's options that keep working, and those that must leave the form as it is.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void refusesWithoutDisplay_data();
    void refusesWithoutDisplay();
    void startsOnChosenPlatform_data();
    void startsOnChosenPlatform();
    void formStaysAsItIs_data();
    void formStaysAsItIs();

private:
    // Created in initTestCase rather than with the object, so that a display that does not come up
    // is reported as a test failure. The data function of formStaysAsItIs reads its name too.
    std::unique_ptr<X11Display> display_;
    QImage plainForm_;
    QPoint plainOrigin_;
    // Holds the style sheet that formStaysAsItIs_data writes. As a member it outlives the data
    // function, so the file is still there when the rows start the game.
    QTemporaryDir scratch_;
};

namespace {

const QString Caption = QStringLiteral("ムルテカ");
const QStringList DisplayVariables{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                   QStringLiteral("QT_QPA_PLATFORM")};

// How a game that was to end by itself ended, and what it wrote.
struct Run
{
    int code = -1;
    QString ending;
    QString out;
    QString err;
};

// The display variables left out, as settings for a game of the harness: the display's own
// that its backend sets, and any that the test inherited.
QStringList WithoutDisplay(const QStringList &settings = {})
{
    QStringList without;
    for (const QString &variable : DisplayVariables) {
        without.append(QLatin1Char('-') + variable);
    }
    return without + settings;
}

// The game on the display's backend without a display, with these settings on top, to its end.
Run RunToEnd(GameDisplay &display, const QStringList &arguments, const QStringList &environment)
{
    const std::unique_ptr<GameUnderTest> game = display.NewGame(QStringLiteral(MURUTEKA_BINARY));
    Run run;
    if (!game->Launch(WithoutDisplay(environment), arguments)) {
        run.ending = game->Ending();
        return run;
    }
    // The status alone tells; EndsCleanly waits for the end either way.
    game->EndsCleanly(10000);
    run.code = game->ExitCode();
    run.ending = game->IsRunning() ? QStringLiteral("still running after 10 s") : game->Ending();
    run.out = game->Output();
    run.err = game->Errors();
    return run;
}

QString Describe(const Run &run)
{
    return QStringLiteral("%1, output \"%2\", errors \"%3\"").arg(run.ending, run.out, run.err);
}

// Whether the first step has drawn: the bar split in the middle, and both shouts in ink.
bool FirstStepDrawn(const QImage &client)
{
    using namespace Screen;
    return SplitOf(client.copy(Bar)) == 320 && HasInk(client.copy(Shout1)) &&
           HasInk(client.copy(Shout2));
}

// Where two images differ, for a failure message; empty when they are alike.
QString Difference(const QImage &shown, const QImage &expected)
{
    // Sizes are compared first because the loops below read both images at the same coordinates.
    if (shown.size() != expected.size()) {
        return QStringLiteral("the client area is %1 x %2, not %3 x %4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    int count = 0;
    QPoint first;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The increment is reached only for a differing pixel, so count ends as their total.
            // It yields 0 just once, at the first of them in reading order, and that position is
            // kept.
            if (shown.pixel(x, y) != expected.pixel(x, y) && count++ == 0) {
                first = QPoint(x, y);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    // The mask drops the alpha byte and the padding keeps six digits: 0xFF00FF00 is shown as
    // #00ff00.
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): #%4 instead of #%5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(shown.pixel(first) & 0xFFFFFFU, 6, 16, QLatin1Char('0'))
        .arg(expected.pixel(first) & 0xFFFFFFU, 6, 16, QLatin1Char('0'));
}

// The game started with these arguments and settings, and its whole client area once the first
// steps have drawn the bar and the shouts (with no key pressed every later step draws the same),
// or a null image.
QImage Settled(X11Game &game, const QStringList &arguments, const QStringList &environment)
{
    QImage shown;
    // The client size is asked for only after a successful start, and the whole area is grabbed
    // whatever that size is. A window of another size is therefore returned as it is, and
    // Difference reports it. Callers look at Window() before the null image, to tell a missing
    // window from one that never drew.
    if (!game.Start(environment, arguments) ||
        !game.WaitFor(QRect(QPoint(), game.ClientSize()), FirstStepDrawn, 10000, &shown)) {
        return {};
    }
    return shown;
}

} // namespace

void CommandLineTest::initTestCase()
{
    display_ = std::make_unique<X11Display>();
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    QVERIFY(scratch_.isValid());

    const std::unique_ptr<X11Game> plain = display_->NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    plainForm_ =
        Settled(*plain, {}, WithoutDisplay({QStringLiteral("DISPLAY=") + display_->Display()}));
    QVERIFY2(plain->Window() != 0, "the game showed no window");
    // The window that carries the caption is the game's.
    QCOMPARE(display_->Session().FindClient(Caption, 0), plain->Window());
    plainOrigin_ = display_->Session().ClientOrigin(plain->Window());
    QVERIFY2(!plainForm_.isNull(), "the bar and the shouts were never drawn");
    const QString ending = plain->CloseAndCheck(2000);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void CommandLineTest::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("expected");

    // Both expected texts end in a newline, so the startsWith check covers the complete first
    // line: a longer version number with the same beginning does not pass.
    const QString help = QStringLiteral("Usage: muruteka [--help | --version]\n");
    const QString version = QStringLiteral("muruteka " MURUTEKA_VERSION "\n");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringList{} << help;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QStringList{}
                               << version;
    // Were the window system opened first, Qt would give up here: there is no X server.
    QTest::newRow("--help, X11 chosen")
        << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << help;
    // The option stands last, behind one Qt option with a value and one without, so the game has
    // to look past the first argument to find it.
    QTest::newRow("--version after Qt's options")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("-reverse"), QStringLiteral("--version")}
        << QStringList{} << version;
    QTest::newRow("--help, Wayland named but absent")
        << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=muruteka-none"),
                       QStringLiteral("QT_QPA_PLATFORM=wayland")}
        << help;
}

void CommandLineTest::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);

    const Run run = RunToEnd(*display_, arguments, environment);
    QVERIFY2(run.code == 0, qPrintable(Describe(run)));
    QVERIFY2(run.out.startsWith(expected), qPrintable(Describe(run)));
    QVERIFY2(run.err.isEmpty(), qPrintable(Describe(run)));
    if (arguments.contains(QStringLiteral("--help"))) {
        for (const QString &option : {QStringLiteral("--help "), QStringLiteral("--version ")}) {
            QVERIFY2(run.out.contains(QStringLiteral("\n  ") + option), qPrintable(run.out));
        }
    }
}

void CommandLineTest::refusesWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");

    QTest::newRow("nothing set") << QStringList{} << QStringList{};
    QTest::newRow("both set but empty")
        << QStringList{}
        << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                       QStringLiteral("QT_QPA_PLATFORM=")};
    // Here -platform is the last argument and has no value, so it names no platform.
    QTest::newRow("options that choose no display")
        << QStringList{QStringLiteral("-reverse"), QStringLiteral("-platform")} << QStringList{};
}

void CommandLineTest::refusesWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);

    const Run run = RunToEnd(*display_, arguments, environment);
    QVERIFY2(run.code == 1, qPrintable(Describe(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(Describe(run)));
    QVERIFY2(run.err.count(QLatin1Char('\n')) == 1 && run.err.endsWith(QLatin1Char('\n')),
             qPrintable(Describe(run)));
    QVERIFY2(run.err.contains(QLatin1String("graphical display")), qPrintable(Describe(run)));
}

void CommandLineTest::startsOnChosenPlatform_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");

    QTest::newRow("QT_QPA_PLATFORM=offscreen")
        << QStringList{} << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    QTest::newRow("-platform offscreen")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << QStringList{};
    QTest::newRow("--platform offscreen")
        << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")} << QStringList{};
}

// The offscreen platform needs no display: the game runs on it, with no window to see, until
// it is ended; so the test waits for the platform plugin to be loaded.
void CommandLineTest::startsOnChosenPlatform()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);

    const std::unique_ptr<GameUnderTest> game = display_->NewGame(QStringLiteral(MURUTEKA_BINARY));
    QVERIFY2(game->Launch(WithoutDisplay(environment), arguments), qPrintable(game->Ending()));
    const bool loaded = !game->WaitForFile({QStringLiteral("libqoffscreen.so")}, 10000).isEmpty();
    const bool running = game->IsRunning();
    QVERIFY2(loaded && running,
             qPrintable(QStringLiteral("the game %1 without the offscreen platform; errors \"%2\"")
                            .arg(running ? QStringLiteral("ran")
                                         : QStringLiteral("ended (%1)").arg(game->Ending()))
                            .arg(game->Errors())));
    // It is dropped, killed, and runs no leak check; what the sanitizers found until then still
    // counts.
    const QString reports = game->SanitizerReports();
    QVERIFY2(reports.isEmpty(), qPrintable(reports));
}

void CommandLineTest::formStaysAsItIs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("displayOnCommandLine");

    const QString styleSheet = scratch_.filePath(QStringLiteral("green.qss"));
    QFile file(styleSheet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Colours that would show at once in the pixel comparison if the sheet were applied.
    file.write("QWidget { background: #00ff00; color: #ff00ff; }\n");
    file.close();
    const QString geometry = QStringLiteral("320x200+0+0");

    // For this row DISPLAY is left out of the environment, so a window can appear only if the
    // option's value is used.
    QTest::newRow("-display") << QStringList{QStringLiteral("-display"), display_->Display()}
                              << true;
    // Qt takes the value of a window option from one argument further on, hence the
    // repeated values.
    const QString other = QStringLiteral("Other");
    QTest::newRow("-reverse") << QStringList{QStringLiteral("-reverse")} << false;
    QTest::newRow("--reverse") << QStringList{QStringLiteral("--reverse")} << false;
    QTest::newRow("-qwindowtitle")
        << QStringList{QStringLiteral("-qwindowtitle"), other, other} << false;
    QTest::newRow("-title") << QStringList{QStringLiteral("-title"), other, other} << false;
    QTest::newRow("-qwindowgeometry")
        << QStringList{QStringLiteral("-qwindowgeometry"), geometry, geometry} << false;
    QTest::newRow("-geometry") << QStringList{QStringLiteral("-geometry"), geometry, geometry}
                               << false;
    QTest::newRow("-stylesheet=") << QStringList{QStringLiteral("-stylesheet=") + styleSheet}
                                  << false;
    QTest::newRow("all of them, and one Qt does not know")
        << QStringList{QStringLiteral("-reverse"),
                       QStringLiteral("-qwindowtitle"),
                       other,
                       QStringLiteral("-geometry"),
                       geometry,
                       QStringLiteral("-stylesheet"),
                       styleSheet,
                       QStringLiteral("-no-such-option")}
        << false;
}

// Whatever the arguments, the window shows the caption, in the same place, and pixel for pixel
// the form of a start without any.
void CommandLineTest::formStaysAsItIs()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, displayOnCommandLine);

    const QStringList environment =
        displayOnCommandLine ? WithoutDisplay()
                             : WithoutDisplay({QStringLiteral("DISPLAY=") + display_->Display()});
    const std::unique_ptr<X11Game> game = display_->NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    const QImage shown = Settled(*game, arguments, environment);
    QVERIFY2(game->Window() != 0, "the game showed no window");
    QCOMPARE(display_->Session().FindClient(Caption, 0), game->Window());
    QCOMPARE(display_->Session().ClientOrigin(game->Window()), plainOrigin_);
    QVERIFY2(!shown.isNull(), "the bar and the shouts were never drawn");
    const QString difference = Difference(shown, plainForm_);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QString ending = game->CloseAndCheck(2000);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

// The test process itself needs no display, only an event loop for QProcess and qWait; QImage
// works without a GUI application.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandlinetest.moc"

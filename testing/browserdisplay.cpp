/*
 * Serves the built web site from a local Python process and makes browser games that load it. The
 * constructor checks the site and the browser, starts the server and waits for its port; on
 * failure it leaves a reason in failure_ and address_ empty. Games take their address from here,
 * so IsRunning should hold before one is made.
 */
#include "browserdisplay.h"

#include "chromiumgame.h"
#include "firefoxgame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

BrowserDisplay::BrowserDisplay(QString browser, bool isolated)
    : browser_(std::move(browser)), isolated_(isolated)
{
    const QString site = qEnvironmentVariable("MURUTEKA_WEB_SITE");
    if (site.isEmpty() || !QFile::exists(site + QLatin1String("/index.html"))) {
        failure_ = QStringLiteral("no web site in MURUTEKA_WEB_SITE (\"%1\"): build it with "
                                  "scripts/package web")
                       .arg(site);
        return;
    }
    // Any name other than "firefox" means Chromium, here and in NewBrowserGame.
    const QString program = browser_ == QLatin1String("firefox") ? QStringLiteral("firefox-esr")
                                                                 : QStringLiteral("chromium");
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        failure_ = QStringLiteral("no %1: install Debian's %1").arg(program);
        return;
    }
    // Port 0 lets the system choose; the server says which it took.
    server_.setProgram(QStringLiteral("python3"));
    QStringList arguments{QStringLiteral(MURUTEKA_SITE_SERVER)};
    if (isolated_) {
        arguments << QStringLiteral("--isolated");
    }
    server_.setArguments(arguments << QStringLiteral("0") << site);
    // Keeps error output apart from the text searched for the port, so that it can be quoted in
    // the failure message.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // Each wait lasts at most 100 ms, so a server that exits early or stays silent is noticed.
    // Output is gathered in said because the port line may arrive in pieces.
    while (clock.elapsed() < BrowserGame::StartTimeoutMs &&
           server_.state() != QProcess::NotRunning) {
        server_.waitForReadyRead(100);
        said += server_.readAllStandardOutput();
        const QRegularExpressionMatch match = serving.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            address_ = QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
            return;
        }
    }
    failure_ = QStringLiteral("the site's server did not start: %1 %2")
                   .arg(QString::fromUtf8(said), QString::fromUtf8(server_.readAllStandardError()));
}

BrowserDisplay::~BrowserDisplay()
{
    // Asks the server to end and gives it up to five seconds.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        server_.waitForFinished(5000);
    }
}

QString BrowserDisplay::Name() const
{
    return isolated_ ? browser_ + QLatin1String("-isolated") : browser_;
}

bool BrowserDisplay::IsRunning() const
{
    // address_ alone is not enough: it stays set if the server dies later.
    return !address_.isEmpty() && server_.state() == QProcess::Running;
}

// The binary is ignored, since the browser loads the game from the served site.
std::unique_ptr<GameUnderTest> BrowserDisplay::NewGame(const QString & /*binary*/)
{
    return NewBrowserGame();
}

std::unique_ptr<BrowserGame> BrowserDisplay::NewBrowserGame()
{
    // The path follows the same flag that started the server with --isolated, so the two always
    // agree.
    const QString path = isolated_ ? QStringLiteral("shared-memory") : QStringLiteral("asyncify");
    if (browser_ == QLatin1String("firefox")) {
        return std::make_unique<FirefoxGame>(address_, path);
    }
    return std::make_unique<ChromiumGame>(address_, path);
}

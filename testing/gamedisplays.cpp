#include "gamedisplay.h"
#include "kwingame.h"
#include "muttergame.h"
#include "mutterwaylandgame.h"
#include "swaygame.h"
#include "winegame.h"
#include "x11game.h"

#ifdef MURUTEKA_WEB_TESTS
#include "browserdisplay.h"
#endif

std::unique_ptr<GameDisplay> MakeDisplay(const QString &backend)
{
    if (backend == QLatin1String("x11")) {
        return std::make_unique<X11Display>();
    }
    if (backend == QLatin1String("wayland")) {
        return std::make_unique<SwayDisplay>();
    }
    if (backend == QLatin1String("mutter")) {
        return std::make_unique<MutterDisplay>();
    }
    if (backend == QLatin1String("mutter-wayland")) {
        return std::make_unique<MutterWaylandDisplay>();
    }
    if (backend == QLatin1String("kwin") || backend == QLatin1String("kwin-xwayland")) {
        return std::make_unique<KWinDisplay>(backend == QLatin1String("kwin-xwayland"));
    }
    if (backend == QLatin1String("wine")) {
        return std::make_unique<WineDisplay>();
    }
#ifdef MURUTEKA_WEB_TESTS
    for (const QString &browser : {QStringLiteral("chromium"), QStringLiteral("firefox")}) {
        if (backend == browser || backend == browser + QLatin1String("-isolated")) {
            return std::make_unique<BrowserDisplay>(browser, backend != browser);
        }
    }
#endif
    return nullptr;
}

QStringList DisplayBackends()
{
    QStringList backends{QStringLiteral("x11"),    QStringLiteral("wayland"),
                         QStringLiteral("mutter"), QStringLiteral("mutter-wayland"),
                         QStringLiteral("kwin"),   QStringLiteral("kwin-xwayland"),
                         QStringLiteral("wine")};
#ifdef MURUTEKA_WEB_TESTS
    backends << QStringLiteral("chromium") << QStringLiteral("firefox")
             << QStringLiteral("chromium-isolated") << QStringLiteral("firefox-isolated");
#endif
    return backends;
}

#include "window/displaysetup.h"

#include <QByteArray>
#include <QtGlobal>

void PrepareDisplay()
{
    // On X11 Qt hands each repaint to the server in shared memory, and before it paints into a
    // region the server may still be reading it waits for a round trip to the server. The game
    // repaints a sliver of the bar every millisecond or so: copying those few pixels over the
    // connection costs far less than that wait.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
    }
}

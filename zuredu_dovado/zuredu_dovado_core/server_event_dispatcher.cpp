/*
 * Presets QT_NO_GLIB before Qt reads it, keeping a value already set.
 */
#include "server_event_dispatcher.h"

#include <QtGlobal>

void chooseServerEventDispatcher()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

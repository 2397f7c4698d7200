#pragma once

// The tests of the server's watchers reach them through this: the server's own one when the server object builds
// it, otherwise one made beside the others, as the server would make it. Never two of a kind.

#include "zuredu_dovado.h"

template <typename Component>
Component *serverComponent(ZureduDovado *server)
{
    if (auto *existing = server->findChild<Component *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new Component(server);
}

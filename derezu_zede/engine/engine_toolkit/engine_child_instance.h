#pragma once

#include "engine.h"

#include <QObject>
#include <QString>

// The engine's one object of a kind that keeps what it read from the engine: found among the engine's direct
// children by its object name, or made on the first call. A new one hears the engine's events at its onEngineEvent,
// and forget(child) runs when the engine rolls writes back, so that what it kept from them is read again from what
// is stored. make returns the new object with the engine as its parent.
//
// Main thread only, as the engine.
template <class Child, class Make, class Forget>
Child *engineChildInstance(Engine *engine, const QString &objectName, Make make, Forget forget)
{
    if (auto *found = engine->findChild<Child *>(objectName, Qt::FindDirectChildrenOnly))
        return found;
    Child *child = make();
    QObject::connect(engine, &Engine::engineEvent, child, &Child::onEngineEvent);
    QObject::connect(engine, &Engine::storageRolledBack, child, [child, forget] { forget(child); });
    child->setObjectName(objectName);
    return child;
}

/*
 * Gives callers the concrete engine while they see only the facade.
 */
#include "engine.h"

#include "impl/engine_impl.h"

Engine::Engine(QObject *parent)
    : QObject(parent)
{
}

Engine *Engine::create(StorageCache *storageCache, QObject *parent)
{
    return new engine_impl::EngineImpl(storageCache, parent);
}

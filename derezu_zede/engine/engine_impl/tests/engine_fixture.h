#pragma once

// The engine over a real storage cache over a real SQLite file in a temporary directory. Every event the
// facade relays is copied into events(), in order; the row makers of StorageFixture write through the cache,
// behind the engines' backs.

#include "engine.h"
#include "engine_event_recorder.h"
#include "storage_cache.h"
#include "storage_fixture.h"

#include "attachment.h"

class TextMessageEngine;

class EngineFixture : public StorageFixture
{
protected:
    // Opens the storage, wraps it in a cache and builds the engine over it.
    void open() override;
    // Deletes the engine, which deletes the cache and the storage with it.
    void close() override;

    Storage *storage() const override { return m_cache; }
    Engine *engine() const { return m_engine; }
    EngineEventRecorder &events() { return m_events; }

    // A user, a room and a message of the user in it, the fixture's rows that attachments hang on.
    qint64 insertMessageForAttachments();
    // Stored through the cache.
    Attachment insertAttachment(qint64 textMessageId, qint64 fileSize = 10);
    // A QString value as a log line shows it: between double quotes.
    static QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

    StorageCache *m_cache = nullptr;
    Engine *m_engine = nullptr;

private:
    qint64 m_roomId = 0;
    EngineEventRecorder m_events;
};

// Two users, ann and bob, both members of room "one", and a second room "two" that neither is in; the text
// message tests start from these.
class TextMessageEngineFixture : public EngineFixture
{
protected:
    void SetUp() override;

    TextMessageEngine *messages() const;

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

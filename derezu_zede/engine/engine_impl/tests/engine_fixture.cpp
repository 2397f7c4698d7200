/*
 * Builds and tears down the stack the engine tests run on, and makes the rows they start from.
 * Each layer takes over the one below it: storage into cache, cache into engine. So opening goes
 * upwards and closing needs a single delete at the top.
 */
#include "engine_fixture.h"

#include "attachment_dao.h"
#include "text_message_engine.h"

void EngineFixture::open()
{
    StorageFixture::open();
    m_cache = StorageCache::create(m_storage, nullptr);
    m_engine = Engine::create(m_cache, nullptr);
    // Connected after creation, so an event emitted while the engine is built would not be
    // recorded.
    QObject::connect(m_engine, &Engine::engineEvent, m_engine,
                     [this](const EngineEvent &event) { m_events.record(event); });
}

void EngineFixture::close()
{
    // Deleting the cache or the storage here as well would free them twice.
    delete m_engine;
    m_engine = nullptr;
    m_cache = nullptr;   // deleted by the engine
    m_storage = nullptr; // deleted by the cache
}

qint64 EngineFixture::insertMessageForAttachments()
{
    const User user = insertUser(QStringLiteral("author"));
    // insertAttachment() uses this room id, so call this method first; until then it is 0.
    m_roomId = insertRoom().roomId();
    addMember(user.userId(), m_roomId);
    return insertTextMessage(user.userId(), m_roomId).textMessageId();
}

Attachment EngineFixture::insertAttachment(qint64 textMessageId, qint64 fileSize)
{
    AttachmentDao *dao = m_cache->attachmentDao();
    const qint64 id = dao->nextAttachmentId();
    const Attachment attachment(id, textMessageId, m_roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                                QStringLiteral("file%1.txt").arg(id), fileSize, QByteArray(), AttachmentProperties(),
                                100, 200);
    dao->insertAttachment(attachment);
    return attachment;
}

void TextMessageEngineFixture::SetUp()
{
    EngineFixture::SetUp();
    m_ann = insertUser(QStringLiteral("ann")).userId();
    m_bob = insertUser(QStringLiteral("bob")).userId();
    m_room = insertRoom(QStringLiteral("one")).roomId();
    m_otherRoom = insertRoom(QStringLiteral("two")).roomId();
    addMember(m_ann, m_room);
    addMember(m_bob, m_room);
}

TextMessageEngine *TextMessageEngineFixture::messages() const
{
    return m_engine->textMessageEngine();
}

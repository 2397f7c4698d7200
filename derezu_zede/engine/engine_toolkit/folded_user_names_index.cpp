/*
 * Keeps two hashes in step: user id to the folded names filed for that user, and folded name to
 * the ids filed under it. The first holderOf fills both from the stored users; after that, user
 * events reach them through put and remove. A storage rollback empties both and clears the built
 * flag, so the next holderOf reads the users again.
 */
#include "folded_user_names_index.h"

#include "engine.h"
#include "engine_child_instance.h"
#include "engine_event.h"
#include "name_folding.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_set.h"

FoldedUserNamesIndex::FoldedUserNamesIndex(Engine *engine)
    : QObject(engine)
    , m_engine(engine)
{
}

FoldedUserNamesIndex *FoldedUserNamesIndex::instance(Engine *engine)
{
    return engineChildInstance<FoldedUserNamesIndex>(
        engine, QStringLiteral("FoldedUserNamesIndex::instance"), [engine] { return new FoldedUserNamesIndex(engine); },
        [](FoldedUserNamesIndex *index) {
            index->m_isBuilt = false;
            index->m_namesByUserId.clear();
            index->m_userIdsByName.clear();
        });
}

qint64 FoldedUserNamesIndex::holderOf(const QString &folded, qint64 exceptUserId)
{
    if (!m_isBuilt)
        build();
    // Several users can fold to one name, and a QMultiHash keeps equal keys adjacent, so the walk
    // stops at the first different key. With ids 5 and 7 under the name and 5 excepted, it returns
    // 7.
    for (auto it = m_userIdsByName.constFind(folded); it != m_userIdsByName.cend() && it.key() == folded; ++it) {
        if (it.value() != exceptUserId)
            return it.value();
    }
    return 0;
}

void FoldedUserNamesIndex::onEngineEvent(const EngineEvent &engineEvent)
{
    // Until the first question there is nothing to keep current.
    if (!m_isBuilt)
        return;
    switch (engineEvent.type().value()) {
    case EngineEventType::UserCreated:
        // This case takes only the id from the event and reads the user; put ignores a null user.
        put(m_engine->userEngine()->userByUserId(static_cast<const UserCreatedEngineEvent &>(engineEvent).userId()));
        break;
    case EngineEventType::UserUpdated:
        put(static_cast<const UserUpdatedEngineEvent &>(engineEvent).user());
        break;
    case EngineEventType::UserDeleted:
        remove(static_cast<const UserDeletedEngineEvent &>(engineEvent).userId());
        break;
    default:
        break;
    }
}

void FoldedUserNamesIndex::build()
{
    m_namesByUserId.clear();
    m_userIdsByName.clear();
    const UserSet users = m_engine->userEngine()->allUsers();
    m_namesByUserId.reserve(users.users().size());
    for (const User &user : users.users())
        put(user);
    m_isBuilt = true;
}

void FoldedUserNamesIndex::put(const User &user)
{
    if (user.isNull())
        return;
    // Clears the entries of the names filed earlier, so a rename frees the old name.
    remove(user.userId());
    const Names names{NameFolding::folded(user.userName()), NameFolding::folded(user.displayName())};
    m_userIdsByName.insert(names.userName, user.userId());
    if (names.displayName != names.userName)
        m_userIdsByName.insert(names.displayName, user.userId());
    m_namesByUserId.insert(user.userId(), names);
}

void FoldedUserNamesIndex::remove(qint64 userId)
{
    const auto found = m_namesByUserId.constFind(userId);
    if (found == m_namesByUserId.cend())
        return;
    // Erased last, because found supplies the keys for both removals.
    m_userIdsByName.remove(found->userName, userId);
    m_userIdsByName.remove(found->displayName, userId);
    m_namesByUserId.erase(found);
}

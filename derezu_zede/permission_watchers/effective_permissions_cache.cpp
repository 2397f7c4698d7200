/*
 * Answers permission questions from entries built on first use: a user entry holds the
 * administrator standing, the global permissions and one membership entry per room asked about.
 * The public methods go through userEntry() or membershipEntry(), which read the engines on a miss
 * and leave the rules to EffectivePermissionsCalculator. Engine events then remove the entries
 * they touch, and the next question reads the rows again. m_userIdsByRoomId leads from a room to
 * its users, so that a room's change need not search all of them.
 */
#include "effective_permissions_cache.h"

#include "effective_permissions_calculator.h"
#include "engine.h"
#include "engine_event.h"
#include "requester_standing.h"
#include "room.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "server_data_engine_events.h"
#include "server_property.h"
#include "server_property_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_engine.h"

namespace {

// Engines of this process and their caches. Several engines live side by side only in tests; the last one
// asked for is remembered, as a request asks for it many times in a row.
struct CacheRegistry {
    // Holds plain pointers; each cache belongs to its engine as a QObject child and takes itself
    // out in its destructor.
    QHash<Engine *, EffectivePermissionsCache *> caches;
    Engine *lastEngine = nullptr;
    EffectivePermissionsCache *lastCache = nullptr;
};

CacheRegistry &registry()
{
    // Built on the first call, so it is ready whenever the first cache is asked for.
    static CacheRegistry instance;
    return instance;
}

// These three properties are the ones copied into the m_basic members; a change of another server
// property leaves the cache as it is.
bool isBasicPermissionsProperty(const ServerPropertyType &type)
{
    return type == ServerPropertyType::BasicGlobalPermissions || type == ServerPropertyType::BasicPublicRoomPermissions
        || type == ServerPropertyType::BasicPrivateRoomPermissions;
}

} // namespace

EffectivePermissionsCache *EffectivePermissionsCache::instance(Engine *engine)
{
    CacheRegistry &r = registry();
    if (engine == r.lastEngine)
        return r.lastCache;
    // A reference to the hash slot, so that assigning the new cache below also registers it.
    EffectivePermissionsCache *&cache = r.caches[engine];
    if (!cache)
        cache = new EffectivePermissionsCache(engine);
    r.lastEngine = engine;
    r.lastCache = cache;
    return cache;
}

EffectivePermissionsCache::EffectivePermissionsCache(Engine *engine)
    : QObject(engine)
    , m_engine(engine)
{
    // It follows the turn's own writes, as the checks of the turn's later requests must; what it took from writes that
    // are rolled back is read again from what is stored.
    connect(engine, &Engine::engineEvent, this, &EffectivePermissionsCache::onEngineEvent);
    connect(engine, &Engine::storageRolledBack, this, &EffectivePermissionsCache::dropAll);
}

EffectivePermissionsCache::~EffectivePermissionsCache()
{
    // Without this a later engine allocated at the same address would be given the deleted cache,
    // from the hash or from the remembered pair. m_engine serves only as a key here, because a
    // child is destroyed while its engine is already being torn down.
    CacheRegistry &r = registry();
    r.caches.remove(m_engine);
    if (r.lastCache == this) {
        r.lastEngine = nullptr;
        r.lastCache = nullptr;
    }
}

GlobalPermissions EffectivePermissionsCache::globalPermissions(qint64 userId)
{
    UserEntry *entry = userEntry(userId);
    if (!entry)
        return GlobalPermissions::allDenied();
    // Filled on the first question, so users who are asked only about rooms never pay for it. The
    // user is read again because the entry keeps just the administrator standing, not the user.
    if (!entry->globalPermissions) {
        entry->globalPermissions = EffectivePermissionsCalculator::deriveGlobalPermissions(
            m_engine->userEngine()->userByUserId(userId), basicGlobalPermissions());
    }
    return *entry->globalPermissions;
}

RoomPermissions EffectivePermissionsCache::roomPermissions(qint64 userId, qint64 roomId)
{
    // The result is copied out of the entry before returning, so callers are not affected when an
    // event later drops it.
    const MembershipEntry *entry = membershipEntry(userId, roomId);
    return entry ? entry->permissions : RoomPermissions::allDenied();
}

bool EffectivePermissionsCache::isActiveAdmin(qint64 userId)
{
    const UserEntry *entry = userEntry(userId);
    return entry && entry->isActiveAdmin;
}

bool EffectivePermissionsCache::isRoomModerator(qint64 userId, qint64 roomId)
{
    const MembershipEntry *entry = membershipEntry(userId, roomId);
    return entry && entry->isModerator;
}

// An existing membership counts even for a user who is not Active; such a user is a member here
// while roomPermissions() denies everything.
bool EffectivePermissionsCache::isRoomMember(qint64 userId, qint64 roomId)
{
    return membershipEntry(userId, roomId) != nullptr;
}

// Looks without loading, so counting does not change what is kept.
int EffectivePermissionsCache::keptMembershipCount(qint64 userId) const
{
    const auto found = m_users.constFind(userId);
    return found == m_users.cend() ? 0 : int(found->memberships.size());
}

EffectivePermissionsCache::UserEntry *EffectivePermissionsCache::userEntry(qint64 userId)
{
    const auto found = m_users.find(userId);
    if (found != m_users.end())
        return &found.value();
    const User user = m_engine->userEngine()->userByUserId(userId);
    if (user.isNull())
        return nullptr;
    // The standing is set at once, while the global permissions stay empty until asked for. The
    // returned pointer leads into m_users, so use it before entries are added or dropped.
    UserEntry &entry = m_users[userId];
    entry.isActiveAdmin = RequesterStanding::isActiveAdmin(user);
    return &entry;
}

const EffectivePermissionsCache::MembershipEntry *EffectivePermissionsCache::membershipEntry(qint64 userId,
                                                                                             qint64 roomId)
{
    UserEntry *user = userEntry(userId);
    if (!user)
        return nullptr;
    // A hit skips the membership and room reads; changes to either row must therefore remove the
    // entry, which onEngineEvent() does.
    const auto found = user->memberships.constFind(roomId);
    if (found != user->memberships.cend())
        return &found.value();

    const UserToRoomRelation relation =
        m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
    // The membership is tested before the room, so a question from a non-member ends without
    // reading the room.
    if (relation.isNull())
        return nullptr;
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull())
        return nullptr;
    MembershipEntry entry;
    entry.isModerator = relation.properties().isModerator();
    entry.permissions = EffectivePermissionsCalculator::deriveRoomPermissions(
        m_engine->userEngine()->userByUserId(userId), room, relation, basicPublicRoomPermissions(),
        basicPrivateRoomPermissions());
    // Must go with the insert below: dropRoom() finds users through this index alone, and an entry
    // missing from it would outlive a change of its room.
    m_userIdsByRoomId[roomId].insert(userId);
    return &user->memberships.insert(roomId, entry).value();
}

void EffectivePermissionsCache::onEngineEvent(const EngineEvent &event)
{
    // The type tells which event class to cast to, so each case must name the class that belongs
    // to its type.
    switch (event.type().value()) {
    case EngineEventType::UserCreated:
        m_users.remove(static_cast<const UserCreatedEngineEvent &>(event).userId());
        break;
    // Compares the user before and after. A new status or administrator flag removes the whole
    // entry with its memberships; for example, a user who stops being Active is derived anew for
    // every room.
    case EngineEventType::UserUpdated: {
        const auto &updated = static_cast<const UserUpdatedEngineEvent &>(event);
        const User &user = updated.user();
        const User &oldUser = updated.oldUser();
        const auto found = m_users.find(user.userId());
        if (found == m_users.end())
            break;
        // Room permissions rest only on the status and the administrator flag; a changed profile touches only
        // the personal global permissions.
        if (user.status() == oldUser.status() && user.isAdmin() == oldUser.isAdmin())
            found->globalPermissions.reset();
        else
            m_users.erase(found);
        break;
    }
    case EngineEventType::UserDeleted:
        m_users.remove(static_cast<const UserDeletedEngineEvent &>(event).userId());
        break;
    // Creation, update and deletion are treated alike: the kept answers go, and the next question
    // finds the room as it then is.
    case EngineEventType::RoomCreated:
        dropRoom(static_cast<const RoomCreatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::RoomUpdated:
        dropRoom(static_cast<const RoomUpdatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::RoomDeleted:
        dropRoom(static_cast<const RoomDeletedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::UserToRoomRelationCreated:
    case EngineEventType::UserToRoomRelationUpdated:
    case EngineEventType::UserToRoomRelationDeleted: {
        qint64 userId = 0;
        qint64 roomId = 0;
        // The three events are separate classes, so the two ids are fetched from each in turn
        // before the shared removal.
        if (event.type() == EngineEventType::UserToRoomRelationCreated) {
            const auto &created = static_cast<const UserToRoomRelationCreatedEngineEvent &>(event);
            userId = created.userId();
            roomId = created.roomId();
        } else if (event.type() == EngineEventType::UserToRoomRelationUpdated) {
            const auto &updated = static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event);
            userId = updated.userId();
            roomId = updated.roomId();
        } else {
            const auto &deleted = static_cast<const UserToRoomRelationDeletedEngineEvent &>(event);
            userId = deleted.userId();
            roomId = deleted.roomId();
        }
        // Only this room's entry goes; the user's other rooms stay. The user's id remains in
        // m_userIdsByRoomId, which does no harm, as dropRoom() removes nothing when the entry is
        // already gone.
        const auto found = m_users.find(userId);
        if (found != m_users.end())
            found->memberships.remove(roomId);
        break;
    }
    // The basic sets feed the permissions of every Active user who is not an administrator, so
    // nothing narrower than dropping everything would do.
    case EngineEventType::ServerPropertyChanged:
        if (isBasicPermissionsProperty(
                static_cast<const ServerPropertyChangedEngineEvent &>(event).serverProperty().type()))
            dropAll();
        break;
    default:
        break;
    }
}

void EffectivePermissionsCache::dropRoom(qint64 roomId)
{
    const auto found = m_userIdsByRoomId.find(roomId);
    if (found == m_userIdsByRoomId.end())
        return;
    // The index may name users whose entries have been removed since, hence the lookup. Example:
    // the index holds 7 and 8 and user 8 was deleted; 7 loses this room's entry and 8 is passed
    // over.
    for (const qint64 userId : std::as_const(found.value())) {
        const auto user = m_users.find(userId);
        if (user != m_users.end())
            user->memberships.remove(roomId);
    }
    // Erased last, because the loop walks the set that this iterator points to.
    m_userIdsByRoomId.erase(found);
}

void EffectivePermissionsCache::dropAll()
{
    // The copies of the basic sets must go too, or new entries would be derived from the old ones.
    // This ends the life of references returned by the three functions below.
    m_users.clear();
    m_userIdsByRoomId.clear();
    m_basicGlobalPermissions.reset();
    m_basicPublicRoomPermissions.reset();
    m_basicPrivateRoomPermissions.reset();
}

// Read from the server properties once and kept until dropAll(), as are the two room sets below.
const GlobalPermissions &EffectivePermissionsCache::basicGlobalPermissions()
{
    if (!m_basicGlobalPermissions)
        m_basicGlobalPermissions = m_engine->serverPropertyEngine()->basicGlobalPermissions();
    return *m_basicGlobalPermissions;
}

const RoomPermissions &EffectivePermissionsCache::basicPublicRoomPermissions()
{
    if (!m_basicPublicRoomPermissions)
        m_basicPublicRoomPermissions = m_engine->serverPropertyEngine()->basicPublicRoomPermissions();
    return *m_basicPublicRoomPermissions;
}

const RoomPermissions &EffectivePermissionsCache::basicPrivateRoomPermissions()
{
    if (!m_basicPrivateRoomPermissions)
        m_basicPrivateRoomPermissions = m_engine->serverPropertyEngine()->basicPrivateRoomPermissions();
    return *m_basicPrivateRoomPermissions;
}

#include "user/import_users_request_handler.h"

#include "data_sync_required_event_sender.h"
#include "engine.h"
#include "engine_event_handler.h"
#include "folded_user_names_index.h"
#include "input_validators.h"
#include "password_store.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_set.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSet>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The engine's signals blocked for the object's life, their earlier state put back at its end.
class EngineSignalBlock
{
public:
    explicit EngineSignalBlock(Engine *engine)
        : m_engine(engine)
        , m_wasBlocked(engine->blockSignals(true))
    {
    }
    ~EngineSignalBlock() { m_engine->blockSignals(m_wasBlocked); }
    EngineSignalBlock(const EngineSignalBlock &) = delete;
    EngineSignalBlock &operator=(const EngineSignalBlock &) = delete;

private:
    Engine *m_engine;
    bool m_wasBlocked;
};

// Rooms looked up once per import: many users usually join the same few rooms.
class RoomLookup
{
public:
    explicit RoomLookup(Engine *engine)
        : m_engine(engine)
    {
    }
    // Null when the room does not exist.
    const Room &room(qint64 roomId)
    {
        auto found = m_rooms.find(roomId);
        if (found == m_rooms.end())
            found = m_rooms.insert(roomId, m_engine->roomEngine()->roomByRoomId(roomId));
        return found.value();
    }

private:
    Engine *m_engine;
    QHash<qint64, Room> m_rooms;
};

} // namespace

ImportUsersRequestHandler::ImportUsersRequestHandler(const RequestType &request)
    : m_request(request)
{
}

QString ImportUsersRequestHandler::importedUserName(const UserToImport &userToImport)
{
    return userToImport.userName().toLower().trimmed();
}

QString ImportUsersRequestHandler::refusal(const UserToImport &userToImport)
{
    const QString userName = importedUserName(userToImport);
    if (userName.isEmpty())
        return QStringLiteral("The userName required");
    const InputValidationResult result = UserNameInputValidator().validate(userName);
    if (!result.isValid())
        return QLatin1String("The user \"") + userName + QLatin1String("\" refused: ") + result.errorText();
    if (userToImport.status() == UserStatus::DeletionInProgress)
        return QLatin1String("The user \"") + userName + QLatin1String("\" refused: status DeletionInProgress");
    return QString();
}

void ImportUsersRequestHandler::startAndDeleteLater()
{
    const QList<UserToImport> &usersToImport = m_request.usersToImport();
    qInfo() << "Import of" << usersToImport.size() << "users by userId=" << m_userId;
    m_storedPasswords.fill(QString(), usersToImport.size());
    // The password of an element that is refused anyway is not hashed; one without a password gets the stored
    // form that never matches, so the account is used only after an administrator has set a password.
    for (qsizetype i = 0; i < usersToImport.size(); ++i) {
        const QString password = usersToImport.at(i).password().trimmed();
        if (!refusal(usersToImport.at(i)).isEmpty())
            continue;
        if (password.isEmpty()) {
            m_storedPasswords[i] = PasswordStore::unusable();
            continue;
        }
        ++m_pendingPasswords;
        PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(password), this,
                                           [this, i](const QString &storedForm) { onPasswordStored(i, storedForm); });
    }
    if (m_pendingPasswords == 0)
        import();
}

void ImportUsersRequestHandler::onPasswordStored(qsizetype index, const QString &storedForm)
{
    // A password that could not be hashed leaves the empty form, which doImport refuses.
    m_storedPasswords[index] = storedForm;
    if (--m_pendingPasswords == 0)
        import();
}

void ImportUsersRequestHandler::import()
{
    Engine *engine = m_server->engine();
    const FlatSet<qint64> existingUserIds = engine->userEngine()->allUsers().userIds();
    const FlatSet<qint64> changedRoomIds = doImport(m_request.usersToImport(), m_storedPasswords, engine);

    // The UDP relay hears of the new memberships once they are committed, as of every other (each one's committed
    // event, gathered into one push).
    if (!changedRoomIds.isEmpty()) {
        // Once per room instead of once per new member: the room's display names and the browsers' views of it
        // are made again, and its members are asked to synchronise (gathered with the request below).
        for (const qint64 roomId : changedRoomIds.values())
            emit engine->engineEvent(RoomUpdatedEngineEvent(roomId));
    }
    m_server->engineEventHandler()->dataSyncRequiredEventSender()->addUserIds(existingUserIds);
    finalize(new ImportUsersResponse(m_request.requestId(), ResponseError()));
}

FlatSet<qint64> ImportUsersRequestHandler::doImport(const QList<UserToImport> &usersToImport,
                                                   const QStringList &storedPasswords, Engine *engine)
{
    const EngineSignalBlock block(engine);
    UserEngine *users = engine->userEngine();
    UserToRoomRelationEngine *relations = engine->userToRoomRelationEngine();
    RoomLookup rooms(engine);
    FoldedUserNamesIndex *names = FoldedUserNamesIndex::instance(engine);

    QSet<QString> takenNames;
    const UserSet existingUsers = users->allUsers();
    for (const User &user : existingUsers.users())
        takenNames.insert(user.userName().toCaseFolded());
    FlatSet<qint64> automaticRoomIds;
    const RoomSet allRooms = engine->roomEngine()->allRooms();
    for (const Room &room : allRooms.rooms()) {
        if (room.properties().autoAddNewUsersToThisRoom() && room.roomType() == RoomType::Public)
            automaticRoomIds.insert(room.roomId());
    }

    QList<qint64> changedRoomIds;
    for (qsizetype i = 0; i < usersToImport.size(); ++i) {
        const UserToImport &element = usersToImport.at(i);
        const QString refused = refusal(element);
        if (!refused.isEmpty()) {
            qCritical().noquote() << refused;
            continue;
        }
        const QString userName = importedUserName(element);
        if (takenNames.contains(userName.toCaseFolded())) {
            qCritical() << "The user" << userName << "already exists. Ignored.";
            continue;
        }
        const QString storedPassword = storedPasswords.value(i);
        if (storedPassword.isEmpty()) {
            qCritical() << "The user" << userName << "not imported: its password could not be stored";
            continue;
        }

        const qint64 userId = users->nextUserId();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (users
                ->createUser(User(userId, userName, storedPassword, element.status(), element.isAdmin(),
                                  element.properties(), now, now))
                .logIfRefused()) {
            continue;
        }
        takenNames.insert(userName.toCaseFolded());
        // The display-name check of the turn's later requests holds names against every user, these among them;
        // the index it asks hears of users from the engine's in-turn events, held back here.
        names->onEngineEvent(UserCreatedEngineEvent(userId));

        const auto join = [&](qint64 roomId, bool isModerator) {
            const Room &room = rooms.room(roomId);
            if (room.isNull()) {
                qCritical() << "No such Room:" << roomId;
                return;
            }
            if (room.roomType() != RoomType::Public) {
                qCritical() << "Public room expected";
                return;
            }
            UserToRoomRelationProperties properties;
            properties.setIsModerator(isModerator);
            // A refused membership is logged and leaves the room as it was.
            if (relations->createUserToRoomRelation(UserToRoomRelation(userId, roomId, properties)).logIfRefused())
                return;
            changedRoomIds.append(roomId);
        };
        FlatSet<qint64> memberRoomIds = element.roomIds();
        for (const qint64 roomId : element.moderatedRoomIds().values()) {
            memberRoomIds.remove(roomId);
            join(roomId, true);
        }
        for (const qint64 roomId : automaticRoomIds.values()) {
            if (!element.moderatedRoomIds().contains(roomId))
                memberRoomIds.insert(roomId);
        }
        for (const qint64 roomId : memberRoomIds.values())
            join(roomId, false);
    }
    return FlatSet<qint64>(changedRoomIds);
}

} // namespace network_message_processor_impl

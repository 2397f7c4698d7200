#include "user/user_picture_handlers.h"

#include "room/room_picture_handlers.h"
#include "user/user_handler_util.h"
#include "user/user_picture_checks.h"
#include "user_thumbnail_maker.h"

#include "engine.h"
#include "pool_call.h"
#include "user_admin_permission_watchers.h"
#include "user_engine.h"
#include "user_picture_engine.h"
#include "user_picture_response.h"
#include "user_pictures_checksum_response.h"
#include "user_set.h"
#include "user_thumbnails_response.h"
#include "user_to_room_relation_engine.h"
#include "users_by_user_ids_response.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QThreadPool>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The same records as the room pictures' checksum: id and last-modified time, little-endian, ascending ids.
QByteArray userPicturesChecksum(Engine *engine, const FlatSet<qint64> &userIds)
{
    return roomPicturesChecksum(engine->userPictureEngine()->userPictureLastModifiedByUserIds(userIds));
}

// Every id asked for, with its thumbnail where one was made and without a picture otherwise. Both lists ascend: the
// answer is built in one walk, each id put at its end.
QMap<qint64, QByteArray> thumbnailsAnswer(const FlatSet<qint64> &userIds, const QMap<qint64, QByteArray> &thumbnails)
{
    QMap<qint64, QByteArray> answer;
    auto made = thumbnails.cbegin();
    for (const qint64 id : userIds) {
        if (made != thumbnails.cend() && made.key() == id) {
            answer.insert(answer.cend(), id, made.value());
            ++made;
        } else {
            answer.insert(answer.cend(), id, QByteArray());
        }
    }
    return answer;
}

} // namespace

SetUserPictureRequestHandler::SetUserPictureRequestHandler(const RequestType &request)
    : m_request(request)
{
}

void SetUserPictureRequestHandler::startAndDeleteLater()
{
    // Until it is answered, the picture counts among its connection's messages in flight: a client cannot pile up
    // pictures waiting for their turn faster than they are decoded.
    keepMessageInFlightUntilDestroyed();
    UserPictureChecks::check(
        this, m_request.userPictureData(),
        [this](const QString &refusal) {
            // The decision comes on an event of its own: a failure of the database is this request's answer.
            guard(this, [this, &refusal] { finalize(applyDecision(refusal)); });
        },
        [this] { answerFailedWork(); });
}

Response *SetUserPictureRequestHandler::applyDecision(const QString &refusal)
{
    UserPictureEngine *pictures = m_server->engine()->userPictureEngine();
    const QByteArray &imageData = m_request.userPictureData();
    if (imageData.isEmpty()) {
        const EngineResult<void> deleted = pictures->deleteUserPictureByUserId(m_request.userId());
        if (deleted.logIfRefused())
            return new SetUserPictureResponse(m_request.requestId(), ResponseError(deleted.refusal().text()));
        return new SetUserPictureResponse(m_request.requestId(), ResponseError());
    }
    if (!refusal.isEmpty()) {
        if (admitLogLine())
            qWarning().noquote() << "Picture of userId=" << m_request.userId() << "refused:" << refusal << "- size"
                                 << imageData.size();
        return new SetUserPictureResponse(m_request.requestId(), ResponseError(refusal));
    }
    const EngineResult<void> stored =
        pictures->createOrUpdateUserPicture(m_request.userId(), imageData, m_request.userPictureProperties());
    if (stored.logIfRefused())
        return new SetUserPictureResponse(m_request.requestId(), ResponseError(stored.refusal().text()));
    return new SetUserPictureResponse(m_request.requestId(), ResponseError());
}

UserThumbnailsRequestHandler::UserThumbnailsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

void UserThumbnailsRequestHandler::startAndDeleteLater()
{
    keepMessageInFlightUntilDestroyed();
    // The answer keeps its place: a change of a picture committed while its thumbnail is made reaches the client
    // after this answer.
    takeAnswerPlace();
    // The ids are looked up together: those of no user are answered without a picture at once, and only the users
    // found go on to their thumbnails, so a list of made-up ids costs one walk of the users.
    Engine *engine = m_server->engine();
    const FlatSet<qint64> &wanted = m_request.userIds();
    const FlatSet<qint64> found = engine->userEngine()->usersByUserIds(wanted).userIds();
    UserThumbnailMaker::make(
        this, engine->userPictureEngine(), userId(), found.values(),
        [this](const QMap<qint64, QByteArray> &thumbnails) {
            // The answer names every id asked for: it is built on a pool, so that a list at its cap does not hold the
            // main thread while its entries are made (its place among the answers is kept meanwhile).
            PoolCall::run<QMap<qint64, QByteArray>>(
                QThreadPool::globalInstance(), this,
                [userIds = m_request.userIds(), thumbnails] { return thumbnailsAnswer(userIds, thumbnails); },
                [this](const QMap<qint64, QByteArray> &answered) {
                    finalize(new UserThumbnailsResponse(m_request.requestId(), answered));
                },
                [this] { answerFailedWork(); });
        },
        [this] { answerFailedWork(); });
}

UserPictureRequestHandler::UserPictureRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *UserPictureRequestHandler::handle()
{
    UserPictureEngine *pictures = m_server->engine()->userPictureEngine();
    const qint64 userId = m_request.userId();
    const qint64 lastModified = pictures->userPictureLastModifiedByUserId(userId);
    if (lastModified == -1)
        return new UserPictureResponse(m_request.requestId(), UserPictureResponse::Status::StatusNotFound, userId,
                                       UserPicture());
    if (lastModified != m_request.userPictureLastModifiedUtcMillis())
        return new UserPictureResponse(m_request.requestId(), UserPictureResponse::Status::CreatedOrUpdated, userId,
                                       pictures->userPictureByUserId(userId));
    return new UserPictureResponse(m_request.requestId(), UserPictureResponse::Status::StatusNotModified, userId,
                                   UserPicture());
}

UserPicturesChecksumRequestHandler::UserPicturesChecksumRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *UserPicturesChecksumRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    return new UserPicturesChecksumResponse(
        m_request.requestId(),
        userPicturesChecksum(engine, engine->userToRoomRelationEngine()->roomMateUserIdsByUserId(m_userId)),
        userPicturesChecksum(engine, engine->userEngine()->allUsers().userIds()));
}

UsersByUserIdsRequestHandler::UsersByUserIdsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *UsersByUserIdsRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    UserSet users = engine->userEngine()->usersByUserIds(m_request.userIds());
    users.clearPasswordHashes();
    const CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher watcher(m_userId, engine);
    if (!watcher.permission().isGranted())
        users.hidePersonalDetails({m_userId});
    return new UsersByUserIdsResponse(m_request.requestId(), users);
}

} // namespace network_message_processor_impl

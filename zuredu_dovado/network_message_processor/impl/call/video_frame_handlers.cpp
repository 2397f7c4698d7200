#include "call/video_frame_handlers.h"

#include "engine.h"
#include "svc_video_frame_event.h"
#include "svc_video_quality_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "transmit_svc_video_frame_response.h"
#include "transmit_video_frame_response.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "video_frame_event.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QHash>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Every connection of a session, not only the first: a camera frame is for whoever shows that session's view. The
// events are already cut per session, so no protocol version filter applies here.
void sendToEach(const TcpConnectionList &connections, const NetworkMessage &event)
{
    for (TcpConnection *connection : connections)
        connection->sendToClient(event);
}

} // namespace

QList<UserSession *> CameraRecipients::of(ZureduDovado *server, const UserSession *senderSession)
{
    if (!senderSession)
        return {};
    UserToRoomRelationEngine *relations = server->engine()->userToRoomRelationEngine();

    // Summaries are cut to what the permissions allowed when they were set, but a member who has left a room
    // since may still name it: the current members decide, on both sides.
    QHash<qint64, FlatSet<qint64>> membersByRoomId;
    QList<qint64> streamRoomIds;
    for (const qint64 roomId : senderSession->userIntercomSummary().roomIdsToStreamCameraTo()) {
        FlatSet<qint64> members = relations->userIdsByRoomId(roomId);
        if (!members.contains(senderSession->userId()))
            continue;
        streamRoomIds.append(roomId);
        membersByRoomId.insert(roomId, std::move(members));
    }
    if (streamRoomIds.isEmpty())
        return {};

    const bool isEchoEnabled = senderSession->userSessionDiagnosticSettings().isVideoEchoEnabled();
    QList<UserSession *> recipients;
    const QList<UserSession *> candidates = server->userSessionPool()->allByRoomIds(streamRoomIds);
    for (UserSession *candidate : candidates) {
        if (candidate == senderSession && !isEchoEnabled)
            continue;
        // A merge walk over the two ascending sets, to the first room both name and the candidate belongs to.
        const FlatSet<qint64> &watched = candidate->userIntercomSummary().roomIdsToReceiveCameraFrom();
        auto streamIt = streamRoomIds.cbegin();
        auto watchIt = watched.begin();
        bool isRecipient = false;
        while (!isRecipient && streamIt != streamRoomIds.cend() && watchIt != watched.end()) {
            if (*streamIt < *watchIt) {
                ++streamIt;
            } else if (*watchIt < *streamIt) {
                ++watchIt;
            } else {
                isRecipient = membersByRoomId.value(*streamIt).contains(candidate->userId());
                ++streamIt;
                ++watchIt;
            }
        }
        if (isRecipient)
            recipients.append(candidate);
    }
    return recipients;
}

TransmitSvcVideoFrameRequestHandler::TransmitSvcVideoFrameRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *TransmitSvcVideoFrameRequestHandler::handle()
{
    const UserSession *sender = userSession();
    const QList<UserSession *> recipients = CameraRecipients::of(m_server, sender);
    const TcpConnectionFinder finder(m_server);
    for (UserSession *recipient : recipients) {
        // Asked first: a session that nothing reaches any more (one that is ending) has no frame counted either.
        // Its connections are listed only for an event: a receiver that is behind is dropped without a list.
        if (!TcpConnectionFinder::reaches(recipient))
            continue;
        SvcVideoFrameEvent event;
        recipient->svcVideoQualityManager()->prepareSvcVideoFrameEvent(sender->userSessionId(), sender->userId(),
                                                                       m_request.svcVideoFrame(), &event);
        if (!event.isNull())
            sendToEach(finder.allConnectionsOf(recipient), event);
    }
    return new TransmitSvcVideoFrameResponse(m_request.requestId(), QDateTime::currentMSecsSinceEpoch());
}

TransmitVideoFrameRequestHandler::TransmitVideoFrameRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *TransmitVideoFrameRequestHandler::handle()
{
    const UserSession *sender = userSession();
    const QList<UserSession *> recipients = CameraRecipients::of(m_server, sender);
    if (!recipients.isEmpty()) {
        const VideoFrameEvent event(sender->userId(), m_request.videoFrame());
        const TcpConnectionFinder finder(m_server);
        for (const UserSession *recipient : recipients)
            sendToEach(finder.allConnectionsOf(recipient), event);
    }
    return new TransmitVideoFrameResponse(m_request.requestId());
}

} // namespace network_message_processor_impl

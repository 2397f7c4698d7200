#include "routes/web_api_route_table.h"

#include "authentication/user_authenticator.h"
#include "file_handlers/download_json_request_handlers.h"
#include "file_handlers/upload_json_request_handlers.h"
#include "handlers/room_json_request_handlers.h"
#include "handlers/session_json_request_handlers.h"
#include "handlers/text_message_json_request_handlers.h"

#include "http_request.h"
#include "http_response_status_code.h"

namespace http_request_processor_impl {

template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi>
void WebApiRouteTable::add()
{
    m_routes.push_back(std::make_unique<
                       WebApiRequestHandlerMapper::WebApiRequestHandlerMappingImpl<Handler, kRequiresAuthentication,
                                                                                  kBelongsToWebApi>>());
}

WebApiRouteTable::WebApiRouteTable()
{
    // No two routes share method and pattern, so the order is only that of the lookup. Share-files is the one
    // route outside the web API proper, served while the web API is switched off.
    add<ShareFilesJsonRequestHandler, true, false>();
    add<PostLoginJsonRequestHandler, false, true>();
    add<GetServerHealthJsonRequestHandler, true, true>();
    add<GetRoomsJsonRequestHandler, true, true>();
    add<GetUsersJsonRequestHandler, true, true>();
    add<PostTextMessageJsonRequestHandler, true, true>();
    add<GetTextMessagesJsonRequestHandler, true, true>();
    add<DeleteTextMessageJsonRequestHandler, true, true>();
    add<ReadTextMessageJsonRequestHandler, true, true>();
    add<PostLogoutJsonRequestHandler, true, true>();
    add<GetStatusJsonRequestHandler, true, true>();
    add<GetAttachmentJsonRequestHandler, true, true>();
    add<GetUserAvatarJsonRequestHandler, true, true>();
    add<GetCommentsJsonRequestHandler, true, true>();
    add<PostCommentJsonRequestHandler, true, true>();
    add<GetRoomAvatarJsonRequestHandler, true, true>();
    add<PostAttachFileJsonRequestHandler, true, true>();
    add<DeleteAttachmentJsonRequestHandler, true, true>();
    add<GetRoomPermissionsJsonRequestHandler, true, true>();
}

WebApiRouteTable::~WebApiRouteTable() = default;

const WebApiRequestHandlerMapping *WebApiRouteTable::find(const HttpRequest *request) const
{
    return find(request->method(), request->path());
}

const WebApiRequestHandlerMapping *WebApiRouteTable::find(HttpRequestMethod method, const QString &path) const
{
    for (const auto &route : m_routes) {
        if (route->matches(method, path))
            return route.get();
    }
    return nullptr;
}

bool WebApiRouteTable::acceptRequestHead(const HttpRequest *request, HttpResponseStatusCode *refusalStatus) const
{
    if (!request->path().startsWith(QLatin1String("/api/v")))
        return true;
    const HttpHeaders headers = request->headers();
    const bool carriesBody =
        headers.contentLength() > 0 || headers.hasHeader(QStringLiteral("Transfer-Encoding"));
    if (!carriesBody)
        return true;
    const WebApiRequestHandlerMapping *route = find(request);
    if (!route) {
        *refusalStatus = HttpResponseStatusCode(404);
        return false;
    }
    if (route->requiresAuthentication() && !UserAuthenticator::presentsCredentials(headers)) {
        *refusalStatus = HttpResponseStatusCode(401);
        return false;
    }
    return true;
}

} // namespace http_request_processor_impl

/*
 * Finds the handler row for a request and tells how large a body that request may have. The
 * constructor registers the rows once, and find() walks them until one matches the method and
 * path. maxBodySize() then reads the limit off the row found, while isWebApiPath() and
 * carriesBody() judge a request without the table. The table owns its rows, so a pointer from
 * find() is valid only while the table lives.
 */
#include "routes/web_api_route_table.h"

#include "file_handlers/download_json_request_handlers.h"
#include "file_handlers/upload_json_request_handlers.h"
#include "handlers/room_json_request_handlers.h"
#include "handlers/session_json_request_handlers.h"
#include "handlers/text_message_json_request_handlers.h"

#include "http_request.h"

namespace http_request_processor_impl {

template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi, WebApiBody kBody>
void WebApiRouteTable::add()
{
    m_routes.push_back(std::make_unique<
                       WebApiRequestHandlerMapper::WebApiRequestHandlerMappingImpl<Handler, kRequiresAuthentication,
                                                                                  kBelongsToWebApi, kBody>>());
}

WebApiRouteTable::WebApiRouteTable()
{
    // No two routes share method and pattern, so the order is only that of the lookup. Share-files is the one
    // route outside the web API proper, served while the web API is switched off.
    add<ShareFilesJsonRequestHandler, true, false, WebApiBody::Upload>();
    // The one row that needs no authenticated caller, which also holds it to
    // kMaxCredentiallessBodySize in maxBodySize().
    add<PostLoginJsonRequestHandler, false, true>();
    add<GetServerHealthJsonRequestHandler, true, true>();
    add<GetRoomsJsonRequestHandler, true, true>();
    add<GetUsersJsonRequestHandler, true, true>();
    add<PostTextMessageJsonRequestHandler, true, true, WebApiBody::Text>();
    add<GetTextMessagesJsonRequestHandler, true, true>();
    add<DeleteTextMessageJsonRequestHandler, true, true>();
    add<ReadTextMessageJsonRequestHandler, true, true>();
    add<PostLogoutJsonRequestHandler, true, true>();
    add<GetStatusJsonRequestHandler, true, true>();
    add<GetAttachmentJsonRequestHandler, true, true>();
    add<GetUserAvatarJsonRequestHandler, true, true>();
    add<GetCommentsJsonRequestHandler, true, true>();
    add<PostCommentJsonRequestHandler, true, true, WebApiBody::Text>();
    add<GetRoomAvatarJsonRequestHandler, true, true>();
    add<PostAttachFileJsonRequestHandler, true, true, WebApiBody::Upload>();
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

bool WebApiRouteTable::isWebApiPath(const QString &path)
{
    // Wider than WebApiRoute::prefix(): "/api/v2/rooms" counts as a web API path here, yet no
    // route matches it and find() returns null.
    return path.startsWith(QLatin1String("/api/v"));
}

qint64 WebApiRouteTable::maxBodySize(const WebApiRequestHandlerMapping &route)
{
    // Tested before the body kind, so an Upload route without authentication would get 65536 bytes
    // and not the server's limit.
    if (!route.requiresAuthentication())
        return kMaxCredentiallessBodySize;
    switch (route.body()) {
    case WebApiBody::Upload:
        return -1;
    case WebApiBody::Text:
        // 6 * 1048576 + 65536 comes to 6356992 bytes.
        return kMaxTextBodySize;
    case WebApiBody::Fields:
        break;
    }
    // Fields ends up here. The switch has no default label, so a compiler can warn when a new
    // WebApiBody value is not handled.
    return kMaxFieldsBodySize;
}

bool WebApiRouteTable::carriesBody(const HttpRequest *request)
{
    const HttpHeaders headers = request->headers();
    if (headers.contentLength() > 0 || headers.hasHeader(QStringLiteral("Transfer-Encoding")))
        return true;
    const HttpRequestMethod method = request->method();
    const bool takesBody = method == HttpRequestMethod::Post || method == HttpRequestMethod::Put
                           || method == HttpRequestMethod::Delete || method == HttpRequestMethod::Patch;
    // A POST of multipart form data with neither a length nor a transfer coding still counts as
    // carrying a body; a GET with the same headers does not.
    return takesBody && headers.isMultipartFormData();
}

} // namespace http_request_processor_impl

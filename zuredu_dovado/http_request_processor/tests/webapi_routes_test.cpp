/*
 * These tests pin down the small pieces a web API request passes through, with no server running.
 * A method and path go into the route table, the mapping that comes back creates the handler, and
 * a JSON response turns the outcome into a status and body. A strict hex decoder for secrets is
 * checked on its own. The tests share no state, so they can run in any order.
 */
#include "handlers/room_json_request_handlers.h"
#include "handlers/session_json_request_handlers.h"
#include "handlers/text_message_json_request_handlers.h"
#include "json_response/json_response.h"
#include "request_context/secret_hex.h"
#include "routes/web_api_route_table.h"

#include <gtest/gtest.h>

#include <QJsonParseError>

#include <typeinfo>

using namespace http_request_processor_impl;

namespace {

TEST(WebApiRoutesTest, ARequestFindsTheFirstRouteOfItsMethodAndPath)
{
    const WebApiRouteTable table;
    // The rows cover both sides of path matching: a room id too long for 64 bits still finds its
    // route, so the number's range plays no part in the match, while -7, a doubled or trailing
    // slash and a change of letter case find none.
    const struct
    {
        HttpRequestMethod method;
        const char *path;
        const std::type_info *handler; // null: no route
        // Compared only when a route is found; in the null rows it is a filler.
        bool requiresAuthentication;
    } cases[] = {
        {HttpRequestMethod::Post, "/api/v1/login", &typeid(PostLoginJsonRequestHandler), false},
        {HttpRequestMethod::Get, "/api/v1/login", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1/status", &typeid(GetStatusJsonRequestHandler), true},
        {HttpRequestMethod::Delete, "/api/v1/messages/15", &typeid(DeleteTextMessageJsonRequestHandler), true},
        {HttpRequestMethod::Post, "/api/v1/messages/15", nullptr, false},
        {HttpRequestMethod::Post, "/api/v1/messages/15/comments", &typeid(PostCommentJsonRequestHandler), true},
        {HttpRequestMethod::Get, "/api/v1/messages/15/comments", &typeid(GetCommentsJsonRequestHandler), true},
        {HttpRequestMethod::Get, "/api/v1/rooms/7/messages", &typeid(GetTextMessagesJsonRequestHandler), true},
        {HttpRequestMethod::Post, "/api/v1/rooms/7/messages", &typeid(PostTextMessageJsonRequestHandler), true},
        {HttpRequestMethod::Head, "/api/v1/rooms/7/messages", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1/rooms/99999999999999999999999/messages",
         &typeid(GetTextMessagesJsonRequestHandler), true},
        {HttpRequestMethod::Get, "/api/v1/rooms/-7/messages", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1//login", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1/Status", nullptr, false},
        {HttpRequestMethod::Get, "/API/v1/status", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1/status/", nullptr, false},
        {HttpRequestMethod::Get, "/api/v2/status", nullptr, false},
        {HttpRequestMethod::Get, "/api/v1/room-permissions/3", &typeid(GetRoomPermissionsJsonRequestHandler), true},
        {HttpRequestMethod::Delete, "/api/v1/attachments/3", &typeid(DeleteAttachmentJsonRequestHandler), true},
        {HttpRequestMethod::Post, "/api/v1/messages/3/read", &typeid(ReadTextMessageJsonRequestHandler), true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.path);
        const WebApiRequestHandlerMapping *route = table.find(testCase.method, QLatin1String(testCase.path));
        // A mismatch ends the whole test here, so the lines below never dereference a null route
        // or a null expected handler.
        ASSERT_EQ(route != nullptr, testCase.handler != nullptr);
        if (!route)
            continue;
        const std::unique_ptr<JsonRequestHandler> handler = route->createHandler();
        // Through a reference to the base class, typeid yields the type of the object actually
        // created, which is what the row names.
        const JsonRequestHandler &created = *handler;
        EXPECT_EQ(typeid(created), *testCase.handler);
        EXPECT_EQ(route->requiresAuthentication(), testCase.requiresAuthentication);
        EXPECT_TRUE(route->belongsToWebApi());
        // A newly created handler belongs to no user yet, which -1 marks.
        EXPECT_EQ(handler->userId(), -1);
    }
}

TEST(WebApiRoutesTest, TheSubPathIsWhatFollowsThePrefix)
{
    // The result starts without a slash: "/api/v1/" is cut off and "messages/42/comments" stays.
    EXPECT_EQ(PostCommentJsonRequestHandler::route().subPath(HttpRequestMethod::Post,
                                                              QStringLiteral("/api/v1/messages/42/comments")),
              QStringLiteral("messages/42/comments"));
    // The path fits, but this route takes only POST, so the answer is a null string.
    EXPECT_TRUE(PostCommentJsonRequestHandler::route()
                    .subPath(HttpRequestMethod::Get, QStringLiteral("/api/v1/messages/42/comments"))
                    .isNull());
}

TEST(WebApiJsonResponseTest, TheBodyCarriesTheStatusAndANonEmptyErrorText)
{
    // Bodies are compared byte for byte, so the four-space indent, the key order and the final
    // newline are all part of the expectation.
    EXPECT_EQ(JsonResponse::ok().body(), QByteArray("{\n    \"httpStatusCode\": 200\n}\n"));
    EXPECT_EQ(JsonResponse::badRequest(QStringLiteral("Wrong request path")).body(),
              QByteArray("{\n    \"errorText\": \"Wrong request path\",\n    \"httpStatusCode\": 400\n}\n"));
    // Without an error text the "errorText" key is left out altogether.
    EXPECT_EQ(JsonResponse(404, QString()).body(), QByteArray("{\n    \"httpStatusCode\": 404\n}\n"));
    // The response's own status wins over a key of the same name in the content: 1 becomes 200,
    // and "a" is kept.
    const JsonResponse overwritten(QJsonObject{{QStringLiteral("httpStatusCode"), 1}, {QStringLiteral("a"), 2}});
    EXPECT_TRUE(overwritten.isOk());
    EXPECT_EQ(overwritten.body(), QByteArray("{\n    \"a\": 2,\n    \"httpStatusCode\": 200\n}\n"));

    QJsonParseError parseError;
    // The unclosed object is there only to fill parseError; the returned document is not needed.
    QJsonDocument::fromJson("{", &parseError);
    const JsonResponse parse = JsonResponse::jsonParseError(parseError);
    EXPECT_EQ(parse.statusCode(), 400);
    EXPECT_EQ(parse.errorText(), QStringLiteral("JSON Parse Error: ") + parseError.errorString());
    EXPECT_EQ(JsonResponse::internalError(QStringLiteral("x")).statusCode(), 500);
}

TEST(WebApiSecretHexTest, OnlyWholeHexadecimalTextDecodes)
{
    const struct
    {
        // The refused texts are an odd digit count, non-hex letters, and a space after or before a
        // valid pair.
        QByteArray text;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        {"", true, ""},
        {"0aFf", true, "\x0a\xff"},
        {"0a0", false, ""},
        {"zz", false, ""},
        {"0a ", false, ""},
        {" 0a", false, ""},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.text.constData());
        // A preset value shows that a refused text leaves the output as it was, with no partly
        // decoded bytes: after "0a0" it still reads "untouched".
        QByteArray bytes = "untouched";
        EXPECT_EQ(secretFromHex(testCase.text, &bytes), testCase.ok);
        EXPECT_EQ(bytes, testCase.ok ? testCase.bytes : QByteArray("untouched"));
    }
}

} // namespace

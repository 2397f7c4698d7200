/*
 * Checks what a message yields when it is copied and what a request yields when it is refused. The
 * first tests send messages through NetworkMessage::clone() and look at the class, fields and null
 * state of the copy, and at the log when there is no class to copy into. The later ones pass
 * requests to Response::createErrorResponse(), which picks the response type from the request's
 * type and carries over the id and the error. AnyRequest stands for request types by number alone,
 * so the pairing table can be walked without their classes.
 */
#include "log_capture.h"
#include "logout_request.h"
#include "network_message_dispatch.h"
#include "raw_args_message.h"
#include "server_error_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace client_server_protocol;
using client_server_protocol_impl::NetworkMessageDispatch;

namespace {

template <typename T>
std::unique_ptr<T> cloneAs(const NetworkMessage &message)
{
    // clone() hands over a raw pointer that the caller must free, so it goes straight into a
    // unique_ptr before any check.
    std::unique_ptr<NetworkMessage> copy(message.clone());
    EXPECT_TRUE(copy);
    // A copy made as a base class would lose the derived fields; the dynamic_cast tells this apart
    // from a missing copy.
    EXPECT_TRUE(dynamic_cast<T *>(copy.get()));
    return std::unique_ptr<T>(dynamic_cast<T *>(copy.release()));
}

TEST(MessageCloneTest, CopiesEveryFieldAsTheMessagesClass)
{
    // The source is a temporary that is gone at the end of this line, so the checks below read a
    // copy that has outlived its original.
    const auto request = cloneAs<LogoutRequest>(LogoutRequest(42));
    EXPECT_EQ(request->requestId(), 42u);
    EXPECT_FALSE(request->isNull());

    const LogoutResponse response(9, ResponseError(QStringLiteral("no")));
    const auto responseCopy = cloneAs<LogoutResponse>(response);
    EXPECT_EQ(responseCopy->requestId(), 9u);
    EXPECT_EQ(responseCopy->error(), response.error());

    // The event stays in a variable because the pointer comparison below needs the original's text
    // alive beside the copy's.
    const ServerErrorEvent event(QStringLiteral("why"));
    const auto eventCopy = cloneAs<ServerErrorEvent>(event);
    EXPECT_EQ(eventCopy->explanation(), QStringLiteral("why"));
    // Implicitly shared data is shared, not copied.
    EXPECT_EQ(eventCopy->explanation().constData(), event.explanation().constData());

    // An empty argument list gives a null response. The copy must stay null and still know its
    // type, 160.
    const auto nullCopy = cloneAs<LogoutResponse>(LogoutResponse::fromArgs(ArgList()));
    EXPECT_TRUE(nullCopy->isNull());
    EXPECT_EQ(nullCopy->type().toInt(), 160);
}

TEST(MessageCloneTest, TypesWithoutAClassAreNotCloned)
{
    // Types 0 and 0x7F00 have log lines of their own, while other numbers without a class fall
    // into the common line, which prints the number with its sign, as -3 shows.
    const struct {
        int type;
        const char *line;
    } cases[] = {{0, "Unknown is unexpected"},
                 {0x7F00, "NetworkMessageWithCompressedArgsDataMark is unexpected"},
                 {5, "Unhandled case: 5"},
                 {-3, "Unhandled case: -3"}};
    for (const auto &c : cases) {
        // A new capture for each case keeps the line of an earlier case from satisfying this one.
        LogCapture log;
        const RawArgsMessage message(static_cast<NetworkMessageType::Value>(c.type), ArgList());
        EXPECT_EQ(message.clone(), nullptr) << c.type;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.line))) << c.type << log.text().toStdString();
    }
}

TEST(ErrorResponseTest, BuildsThePairedResponse)
{
    const ResponseError error(QStringLiteral("Permission denied."));
    const QSharedPointer<Response> response = Response::createErrorResponse(LogoutRequest(17), error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type().toInt(), 160);
    EXPECT_EQ(response->requestId(), 17u);
    EXPECT_EQ(response->error(), error);
    // Null and failed are separate states: a response that carries an error is still a complete
    // message.
    EXPECT_FALSE(response->isNull());
}

// A request of any type: the factory reads only the type and the id.
class AnyRequest : public Request
{
public:
    AnyRequest(NetworkMessageType type, quint32 requestId)
        : Request(type, requestId)
    {
    }
    ArgList toArgs() const override { return ArgList(); }
};

TEST(ErrorResponseTest, RequestTypesWithoutAnErrorResponseGiveNullSilently)
{
    LogCapture log;
    for (auto type : {NetworkMessageType::UsersByUserIdsRequest, NetworkMessageType::SearchUserRequest,
                      NetworkMessageType::TextMessagesRequest, NetworkMessageType::RenewWebApiAccessTokenRequest})
        EXPECT_FALSE(Response::createErrorResponse(AnyRequest(type, 1), ResponseError())) << type;
    // One capture spans the four types, so a single line about any of them fails the test: having
    // no error response is an ordinary answer here, not a fault to report.
    EXPECT_TRUE(log.isEmpty());
}

// The table of error responses, checked for the classes that exist: the response type, the id and the error.
TEST(ErrorResponseTest, EveryRegisteredPairAnswersWithItsType)
{
    // Request type first, response type second. The response is the next number except for {78,
    // 6}, so the pairing has to be a table and cannot be computed.
    const QList<std::pair<int, int>> pairs = {
        {1, 2},     {3, 4},     {7, 8},     {9, 10},    {74, 75},   {78, 6},    {137, 138}, {157, 158}, {159, 160},
        {172, 173}, {174, 175}, {176, 177}, {178, 179}, {180, 181}, {182, 183}, {184, 185}, {186, 187}, {188, 189},
        {190, 191}, {192, 193}, {194, 195}, {198, 199}, {200, 201}, {202, 203}, {210, 211}, {223, 224}, {225, 226},
        {227, 228}, {229, 230}, {232, 233}, {234, 235}, {238, 239}, {241, 242}, {245, 246}, {248, 249}, {251, 252},
        {254, 255}, {259, 260}, {261, 262}, {264, 265}, {266, 267}, {268, 269}, {270, 271}, {272, 273}, {274, 275},
        {276, 277}, {278, 279}, {280, 281}, {282, 283}, {284, 285}, {288, 289}, {295, 296}, {298, 299}, {300, 301},
        {302, 303}, {308, 309}, {372, 373}, {381, 382}, {419, 420}};
    ASSERT_EQ(pairs.size(), 59);
    int built = 0;
    for (const auto &[requestType, responseType] : pairs) {
        const auto responseValue = static_cast<NetworkMessageType::Value>(responseType);
        // 4000000000 is above 2147483647, the largest signed 32-bit value, so the id has to keep
        // its full unsigned range.
        const QSharedPointer<Response> response =
            Response::createErrorResponse(AnyRequest(static_cast<NetworkMessageType::Value>(requestType), 4000000000u),
                                          ResponseError(QStringLiteral("e")));
        // A pair whose response class is not registered must give null, and one whose class is
        // registered must not; a mismatch either way fails.
        EXPECT_EQ(bool(response), NetworkMessageDispatch::hasMessageClass(responseValue)) << requestType;
        if (!response)
            continue;
        ++built;
        EXPECT_EQ(response->type().toInt(), responseType);
        EXPECT_EQ(response->requestId(), 4000000000u);
        EXPECT_EQ(response->error().errorText(), QStringLiteral("e"));
    }
    // Without this the test would pass even if each pair had been skipped by the continue above.
    EXPECT_GE(built, 1);

    // And no other type number has one: a refusal of any other request is answered with a ServerErrorEvent.
    for (int type = 0; type < 1024; ++type) {
        // The range ends well above 419, the largest request type in the table, and also takes in
        // response types and numbers that belong to no message.
        const bool paired =
            std::any_of(pairs.begin(), pairs.end(), [&](const auto &pair) { return pair.first == type; });
        if (!paired) {
            EXPECT_FALSE(Response::createErrorResponse(AnyRequest(static_cast<NetworkMessageType::Value>(type), 1),
                                                       ResponseError()))
                << type;
        }
    }
}

} // namespace

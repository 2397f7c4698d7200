// The self-registration and web client settings messages: reading and replacing the settings and their change
// notices.
#include "message_test_support.h"
#include "set_user_self_registration_options_request.h"
#include "set_web_client_options_request.h"
#include "user_self_registration_options_changed_event.h"
#include "user_self_registration_options_request.h"
#include "user_self_registration_options_response.h"
#include "web_client_options_changed_event.h"
#include "web_client_options_request.h"
#include "web_client_options_response.h"

#include <gtest/gtest.h>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// Checks the messages that read, replace and announce two settings records, self-registration and
// web client, each made of two flags. A record is serialized into bytes of its own and then placed
// as one element in the message list, so a failure can occur at either level. Bad outer lists are
// refused for the tested classes. Bad inner records refuse only the set requests, while responses
// and notices survive with a null record. The remaining tests pin how null records travel, the
// debug texts and the tolerance for extra elements.
TEST(SelfRegistrationWebClientOptionsMessagesTest, EveryClassRoundTrips)
{
    // Responses that report this error still carry a record, so error and record must be encoded
    // independently of each other.
    const ResponseError failed(QStringLiteral("not stored"));
    expectRoundTrip(UserSelfRegistrationOptionsRequest(0));
    expectRoundTrip(UserSelfRegistrationOptionsRequest(4294967295u));
    // Unequal flags reveal a swap of the two: true, false here and false, true in the next line.
    expectRoundTrip(UserSelfRegistrationOptionsResponse(1, ResponseError(), UserSelfRegistrationOptions(true, false)));
    expectRoundTrip(UserSelfRegistrationOptionsResponse(4294967295u, failed, UserSelfRegistrationOptions(false, true)));
    expectRoundTrip(SetUserSelfRegistrationOptionsRequest(3, UserSelfRegistrationOptions(true, true)));
    expectRoundTrip(SetUserSelfRegistrationOptionsRequest(4294967295u, UserSelfRegistrationOptions(false, false)));
    expectRoundTrip(SetUserSelfRegistrationOptionsResponse(4, ResponseError()));
    expectRoundTrip(SetUserSelfRegistrationOptionsResponse(4294967295u, failed));
    // Never sent by this server, yet decoded and encoded like the other notices.
    expectRoundTrip(UserSelfRegistrationOptionsChangedEvent(UserSelfRegistrationOptions(true, false)));
    expectRoundTrip(WebClientOptionsRequest(0));
    expectRoundTrip(WebClientOptionsRequest(4294967295u));
    expectRoundTrip(WebClientOptionsResponse(6, ResponseError(), WebClientOptions(true, false)));
    // The null web client record travels as empty bytes and arrives null.
    expectRoundTrip(WebClientOptionsResponse(4294967295u, failed, WebClientOptions()));
    // The replacement is tried only with set records. A null one can be encoded but would be
    // refused on reading, so it has no round trip.
    expectRoundTrip(SetWebClientOptionsRequest(7, WebClientOptions(false, true)));
    expectRoundTrip(SetWebClientOptionsRequest(4294967295u, WebClientOptions(true, true)));
    expectRoundTrip(SetWebClientOptionsResponse(8, ResponseError()));
    expectRoundTrip(SetWebClientOptionsResponse(4294967295u, failed));
    expectRoundTrip(WebClientOptionsChangedEvent(WebClientOptions(true, true)));
    expectRoundTrip(WebClientOptionsChangedEvent(WebClientOptions()));
}

TEST(SelfRegistrationWebClientOptionsMessagesTest, MalformedListsAreRefused)
{
    // A well-formed record for the row whose error element is a Bool, so that the wrong error type
    // is the one thing left to refuse.
    const QByteArray flags = makeArgs(true, false).toByteArray();
    // Each row holds a label, the expectRefused instance for one message class and the list to
    // feed it. Storing function pointers lets different classes share one table.
    const RefusedCase cases[] = {
        {"self-registration read request without id", &expectRefused<UserSelfRegistrationOptionsRequest>, makeArgs()},
        {"self-registration read request with a String id", &expectRefused<UserSelfRegistrationOptionsRequest>,
         makeArgs("1")},
        {"self-registration response without record", &expectRefused<UserSelfRegistrationOptionsResponse>,
         makeArgs(I32{1}, QByteArray())},
        {"self-registration response with a Bool error", &expectRefused<UserSelfRegistrationOptionsResponse>,
         makeArgs(I32{1}, false, flags)},
        {"self-registration set request without record", &expectRefused<SetUserSelfRegistrationOptionsRequest>,
         makeArgs(I32{1})},
        {"self-registration set request with a String record", &expectRefused<SetUserSelfRegistrationOptionsRequest>,
         makeArgs(I32{1}, "x")},
        {"self-registration set response without error", &expectRefused<SetUserSelfRegistrationOptionsResponse>,
         makeArgs(I32{1})},
        {"self-registration event without record", &expectRefused<UserSelfRegistrationOptionsChangedEvent>, makeArgs()},
        {"self-registration event with a Bool", &expectRefused<UserSelfRegistrationOptionsChangedEvent>,
         makeArgs(true)},
        {"web client read request without id", &expectRefused<WebClientOptionsRequest>, makeArgs()},
        {"web client read request with an Int64 id", &expectRefused<WebClientOptionsRequest>, makeArgs(I64{1})},
        {"web client response without record", &expectRefused<WebClientOptionsResponse>,
         makeArgs(I32{1}, QByteArray())},
        {"web client set request without record", &expectRefused<SetWebClientOptionsRequest>, makeArgs(I32{1})},
        {"web client set request with a String record", &expectRefused<SetWebClientOptionsRequest>,
         makeArgs(I32{1}, "x")},
        // Empty bytes are the null record, which a replacement must not carry; its reading logs nothing itself.
        {"web client set request with the null record", &expectRefused<SetWebClientOptionsRequest>,
         makeArgs(I32{1}, QByteArray())},
        {"web client set response with an Int8 error", &expectRefused<SetWebClientOptionsResponse>,
         makeArgs(I32{1}, I8{0})},
        {"web client event without record", &expectRefused<WebClientOptionsChangedEvent>, makeArgs()},
    };
    for (const RefusedCase &c : cases) {
        // The failing check is the same line for each row, so the label is what tells which case
        // broke.
        SCOPED_TRACE(c.what);
        // Default arguments are not available through a function pointer, hence the text and the
        // count of 1 are spelled out.
        c.refuse(c.args, QStringLiteral("Wrong args:"), 1);
    }
}

// A replacement must never hand its handler a record that did not decode; the answers and the notices only carry
// what the server holds, so they keep the message and show the null record.
TEST(SelfRegistrationWebClientOptionsMessagesTest, UnreadableRecordRefusesOnlyTheSetRequests)
{
    // A record with one flag instead of two: the outer message stays well formed and only the
    // nested read fails.
    const QByteArray oneFlag = makeArgs(true).toByteArray();
    // Two elements, but the second is an Int8 with value 1. It must not be taken for the Bool
    // true.
    const QByteArray wrongType = makeArgs(true, I8{1}).toByteArray();
    // The third sample is no serialized list at all, which covers failure before a single flag is
    // read.
    for (const QByteArray &bytes : {oneFlag, wrongType, QByteArray("\x63garbage")}) {
        // The samples are binary, so the trace shows them as hexadecimal digits.
        SCOPED_TRACE(bytes.toHex().toStdString());
        {
            // The inner block ends this capture before the next one starts, which keeps the
            // refusals of the set requests out of the count for the answers and notices.
            LogCapture log;
            EXPECT_TRUE(SetUserSelfRegistrationOptionsRequest::fromArgs(makeArgs(I32{4}, bytes)).isNull());
            EXPECT_TRUE(SetWebClientOptionsRequest::fromArgs(makeArgs(I32{4}, bytes)).isNull());
            // Two requests are read in this block and each must log its refusal once.
            EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 2) << log.text().toStdString();
        }
        // A fresh capture for the messages that are kept; they must add no "Wrong args:" line of
        // their own.
        LogCapture log;
        // Two levels are checked at once: expectDecoded covers the message, and the record inside
        // it must be null. A caller therefore has to test the record too, even when the message is
        // fine.
        EXPECT_TRUE(expectDecoded<UserSelfRegistrationOptionsResponse>(makeArgs(I32{4}, QByteArray(), bytes))
                        .userSelfRegistrationOptions()
                        .isNull());
        EXPECT_TRUE(expectDecoded<UserSelfRegistrationOptionsChangedEvent>(makeArgs(bytes))
                        .userSelfRegistrationOptions()
                        .isNull());
        EXPECT_TRUE(
            expectDecoded<WebClientOptionsResponse>(makeArgs(I32{4}, QByteArray(), bytes)).webClientOptions().isNull());
        EXPECT_TRUE(expectDecoded<WebClientOptionsChangedEvent>(makeArgs(bytes)).webClientOptions().isNull());
        // Only the message-level text is counted, so this says nothing about other lines that
        // reading the record may log.
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 0) << log.text().toStdString();
    }
    // The self-registration record has no empty form: empty bytes do not decode either.
    LogCapture log;
    EXPECT_TRUE(SetUserSelfRegistrationOptionsRequest::fromArgs(makeArgs(I32{4}, QByteArray())).isNull());
    // The captures of the loop have ended by now, so the single line counted belongs to the
    // request just read.
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1) << log.text().toStdString();
}

// How a null record travels differs between the two records.
TEST(SelfRegistrationWebClientOptionsMessagesTest, NullRecords)
{
    // Self-registration: always both flags, so the null record arrives as a set record with both flags false.
    const SetUserSelfRegistrationOptionsRequest selfRegistration(1, UserSelfRegistrationOptions());
    // The inner makeArgs builds the record and the outer one the message. The null record yields
    // exactly the bytes of a record with both flags false.
    EXPECT_EQ(selfRegistration.toArgs().toByteArray(),
              makeArgs(I32{1}, makeArgs(false, false).toByteArray()).toByteArray());
    const auto decoded = expectDecoded<SetUserSelfRegistrationOptionsRequest>(selfRegistration.toArgs());
    // Being null is lost on the way: the receiver sees a valid record that switches both options
    // off. That is why the round trips above contain no null self-registration record.
    EXPECT_FALSE(decoded.userSelfRegistrationOptions().isNull());
    EXPECT_FALSE(decoded.userSelfRegistrationOptions().isUserSelfRegistrationEnabled());
    EXPECT_FALSE(decoded.userSelfRegistrationOptions().isEmailVerificationRequired());

    // Web client: the null record is empty bytes, which the notice reads back silently as the null record (and a
    // replacement refuses, above).
    const SetWebClientOptionsRequest webClient(2, WebClientOptions());
    // Encoding does not object to the null record; the refusal happens when the receiver reads it.
    // A sender has to check the record itself before building a replacement.
    EXPECT_EQ(webClient.toArgs().toByteArray(), makeArgs(I32{2}, QByteArray()).toByteArray());
    // Created only now, so the final check covers just the reading and printing of the notice.
    LogCapture log;
    const auto event = expectDecoded<WebClientOptionsChangedEvent>(makeArgs(QByteArray()));
    EXPECT_TRUE(event.webClientOptions().isNull());
    // The marker stands inside the record and not directly after the class name: the notice
    // decoded, only its settings are null.
    EXPECT_EQ(event.toString(),
              QStringLiteral("WebClientOptionsChangedEvent[webClientOptions()=WebClientOptions[Null]]"));
    // Stricter than counting "Wrong args:": nothing at all may be logged, since empty bytes are a
    // regular form of this record.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(SelfRegistrationWebClientOptionsMessagesTest, Texts)
{
    EXPECT_EQ(UserSelfRegistrationOptionsRequest(7).toString(),
              QStringLiteral("UserSelfRegistrationOptionsRequest[requestId()=7]"));
    EXPECT_EQ(UserSelfRegistrationOptionsRequest().toString(),
              QStringLiteral("UserSelfRegistrationOptionsRequest[Null]"));
    // Success prints as error code 0 with an empty text, so the error part is present in the text
    // of each response checked here.
    EXPECT_EQ(
        UserSelfRegistrationOptionsResponse(1, ResponseError(), UserSelfRegistrationOptions(true, false)).toString(),
        QStringLiteral("UserSelfRegistrationOptionsResponse[m_requestId=1, m_error=ResponseError[m_errorCode=0, "
                       "m_errorText=], m_userSelfRegistrationOptions=UserSelfRegistrationOptions["
                       "m_isUserSelfRegistrationEnabled=true, m_isEmailVerificationRequired=false]]"));
    // Unlike the read request above, a null replacement prints no marker of its own. It shows
    // request id 0 and a null record, so the text alone does not prove the message null.
    EXPECT_EQ(SetUserSelfRegistrationOptionsRequest().toString(),
              QStringLiteral("SetUserSelfRegistrationOptionsRequest[requestId()=0, "
                             "m_userSelfRegistrationOptions=UserSelfRegistrationOptions[Null]]"));
    // This notice does print a marker for itself, in contrast to the web client notice further
    // down.
    EXPECT_EQ(UserSelfRegistrationOptionsChangedEvent().toString(),
              QStringLiteral("UserSelfRegistrationOptionsChangedEvent[Null]"));
    EXPECT_EQ(UserSelfRegistrationOptionsChangedEvent(UserSelfRegistrationOptions(false, true)).toString(),
              QStringLiteral("UserSelfRegistrationOptionsChangedEvent[m_userSelfRegistrationOptions="
                             "UserSelfRegistrationOptions[m_isUserSelfRegistrationEnabled=false, "
                             "m_isEmailVerificationRequired=true]]"));
    // The web client read request names its null flag isNull(), which prints alike.
    EXPECT_EQ(WebClientOptionsRequest().toString(), QStringLiteral("WebClientOptionsRequest[Null]"));
    // The largest id must appear as an unsigned number; a signed conversion would print -1.
    EXPECT_EQ(WebClientOptionsRequest(4294967295u).toString(),
              QStringLiteral("WebClientOptionsRequest[requestId()=4294967295]"));
    EXPECT_EQ(WebClientOptionsResponse(2, ResponseError(), WebClientOptions(true, false)).toString(),
              QStringLiteral("WebClientOptionsResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], webClientOptions()=WebClientOptions[m_isWebApiEnabled=true, "
                             "m_isWebClientEnabled=false]]"));
    // Here the flags are false, true and in the response above true, false, so a text with
    // exchanged names would fail one of the two.
    EXPECT_EQ(SetWebClientOptionsRequest(3, WebClientOptions(false, true)).toString(),
              QStringLiteral("SetWebClientOptionsRequest[requestId()=3, webClientOptions()=WebClientOptions["
                             "m_isWebApiEnabled=false, m_isWebClientEnabled=true]]"));
    // The notice prints no null flag.
    EXPECT_EQ(WebClientOptionsChangedEvent().toString(),
              QStringLiteral("WebClientOptionsChangedEvent[webClientOptions()=WebClientOptions[Null]]"));
    EXPECT_EQ(SetWebClientOptionsResponse().toString(), QStringLiteral("SetWebClientOptionsResponse[Null]"));
}

TEST(SelfRegistrationWebClientOptionsMessagesTest, TrailingElementsAreIgnored)
{
    // Both read requests take the elements they need and ignore what follows, whatever its type. A
    // list is thus refused for missing or wrongly typed elements, not for being too long.
    EXPECT_EQ(expectDecoded<UserSelfRegistrationOptionsRequest>(makeArgs(I32{9}, true, "extra")).requestId(), 9u);
    // Request ids travel as signed 32-bit elements but are used unsigned: -1 has all bits set and
    // reads as 4294967295. The Int64 behind it is surplus and must not disturb the id.
    EXPECT_EQ(expectDecoded<WebClientOptionsRequest>(makeArgs(I32{-1}, I64{2})).requestId(), 4294967295u);
}

} // namespace

// The mail server settings messages: reading and replacing the settings, their change notice and the test mail.
#include "message_test_support.h"
#include "send_test_email_request.h"
#include "send_test_email_response.h"
#include "set_smtp_server_options_request.h"
#include "smtp_server_options_changed_event.h"
#include "smtp_server_options_request.h"
#include "smtp_server_options_response.h"

#include <gtest/gtest.h>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const QString kSmtpPassword = QStringLiteral("s3cr\u00e9t-pw");

SmtpServerOptions mailServer()
{
    return SmtpServerOptions(QStringLiteral("mail.example.org"), 465, QStringLiteral("relay"), kSmtpPassword,
                             QStringLiteral("noreply@example.org"), QStringLiteral("Tesmar \u00e9\u4e2d"), true, false);
}

// Every field at its far end: empty texts, the highest port, both flags set.
SmtpServerOptions edgeMailServer()
{
    return SmtpServerOptions(QString(), 65535, QString(), QString(), QString(), QString(), false, true);
}

TEST(SmtpServerOptionsMessagesTest, EveryClassRoundTrips)
{
    expectRoundTrip(SmtpServerOptionsRequest(0));
    expectRoundTrip(SmtpServerOptionsRequest(4294967295u));
    expectRoundTrip(SmtpServerOptionsResponse(17, ResponseError(), mailServer()));
    expectRoundTrip(SmtpServerOptionsResponse(4294967295u, ResponseError(QStringLiteral("denied")), edgeMailServer()));
    expectRoundTrip(SetSmtpServerOptionsRequest(5, mailServer()));
    expectRoundTrip(SetSmtpServerOptionsRequest(4294967295u, edgeMailServer()));
    expectRoundTrip(SetSmtpServerOptionsResponse(9, ResponseError()));
    expectRoundTrip(SetSmtpServerOptionsResponse(4294967295u, ResponseError(QStringLiteral("not stored"))));
    expectRoundTrip(SmtpServerOptionsChangedEvent(mailServer()));
    expectRoundTrip(SmtpServerOptionsChangedEvent(edgeMailServer()));
    expectRoundTrip(SendTestEmailRequest(3, QStringLiteral("ann@example.org")));
    expectRoundTrip(SendTestEmailRequest(4294967295u, QString()));
    expectRoundTrip(SendTestEmailResponse(3, QString()));
    expectRoundTrip(SendTestEmailResponse(4294967295u, QStringLiteral("SmtpClient::send failed")));
}

TEST(SmtpServerOptionsMessagesTest, MalformedListsAreRefused)
{
    const QByteArray record = mailServer().toByteArray();
    const RefusedCase cases[] = {
        {"read request without id", &expectRefused<SmtpServerOptionsRequest>, makeArgs()},
        {"read request with an Int64 id", &expectRefused<SmtpServerOptionsRequest>, makeArgs(I64{5})},
        {"response without record", &expectRefused<SmtpServerOptionsResponse>, makeArgs(I32{1}, QByteArray())},
        {"response with a String error", &expectRefused<SmtpServerOptionsResponse>, makeArgs(I32{1}, "", record)},
        {"set request without record", &expectRefused<SetSmtpServerOptionsRequest>, makeArgs(I32{1})},
        {"set request with a String record", &expectRefused<SetSmtpServerOptionsRequest>, makeArgs(I32{1}, "x")},
        {"set response without error", &expectRefused<SetSmtpServerOptionsResponse>, makeArgs(I32{1})},
        {"event without record", &expectRefused<SmtpServerOptionsChangedEvent>, makeArgs()},
        {"event with a String record", &expectRefused<SmtpServerOptionsChangedEvent>, makeArgs("x")},
        {"test mail request without address", &expectRefused<SendTestEmailRequest>, makeArgs(I32{1})},
        {"test mail request with a ByteArray address", &expectRefused<SendTestEmailRequest>,
         makeArgs(I32{1}, QByteArray("a@b"))},
        // The common response form (an error slot) is not this response's form.
        {"test mail response with an error slot", &expectRefused<SendTestEmailResponse>,
         makeArgs(I32{1}, QByteArray())},
        {"test mail response without text", &expectRefused<SendTestEmailResponse>, makeArgs(I32{1})},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        c.refuse(c.args, QStringLiteral("Wrong args:"), 1);
    }
}

// The record always travels with all eight fields, so the null record arrives as a set record of empty values.
TEST(SmtpServerOptionsMessagesTest, NullRecordTravelsAsItsEmptyFields)
{
    const SetSmtpServerOptionsRequest request(1, SmtpServerOptions());
    const QByteArray emptyFields = makeArgs("", U16{0}, "", "", "", "", false, false).toByteArray();
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, emptyFields).toByteArray());

    const SetSmtpServerOptionsRequest decoded = expectDecoded<SetSmtpServerOptionsRequest>(request.toArgs());
    EXPECT_FALSE(decoded.smtpServerOptions().isNull());
    EXPECT_EQ(decoded.smtpServerOptions().smtpServerPort(), 0);
    EXPECT_FALSE(decoded.smtpServerOptions().useSmtpsProtocol());
    EXPECT_FALSE(decoded.smtpServerOptions().isUnencryptedSmtpConnectionAllowed());
}

// A replacement must never hand its handler a record that did not decode; the answer and the notice only carry
// what the server holds, so they keep the message and show the null record.
TEST(SmtpServerOptionsMessagesTest, UnreadableRecordRefusesOnlyTheSetRequest)
{
    const QByteArray truncated = makeArgs("mail.example.org", U16{25}).toByteArray();
    for (const QByteArray &bytes : {QByteArray(), truncated, QByteArray("\x63garbage")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        {
            LogCapture log;
            EXPECT_TRUE(SetSmtpServerOptionsRequest::fromArgs(makeArgs(I32{4}, bytes)).isNull());
            EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1) << log.text().toStdString();
        }
        LogCapture log;
        const auto response = expectDecoded<SmtpServerOptionsResponse>(makeArgs(I32{4}, QByteArray(), bytes));
        EXPECT_TRUE(response.smtpServerOptions().isNull());
        const auto event = expectDecoded<SmtpServerOptionsChangedEvent>(makeArgs(bytes));
        EXPECT_TRUE(event.smtpServerOptions().isNull());
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 0) << log.text().toStdString();
    }
}

TEST(SmtpServerOptionsMessagesTest, TextsShowThePasswordOnlyByItsLength)
{
    const QString record = QStringLiteral(
        "SmtpServerOptions[m_smtpServerHost=mail.example.org, m_smtpServerPort=465, m_userName=relay, "
        "m_password.size()=9, m_senderEmail=noreply@example.org, m_senderDisplayName=Tesmar \u00e9\u4e2d, "
        "m_useSmtpsProtocol=true, m_isUnencryptedSmtpConnectionAllowed=false]");
    EXPECT_EQ(SetSmtpServerOptionsRequest(5, mailServer()).toString(),
              QStringLiteral("SetSmtpServerOptionsRequest[requestId()=5, m_smtpServerOptions=") + record
                  + QStringLiteral("]"));
    EXPECT_EQ(SmtpServerOptionsResponse(6, ResponseError(), mailServer()).toString(),
              QStringLiteral("SmtpServerOptionsResponse[m_requestId=6, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=], m_smtpServerOptions=")
                  + record + QStringLiteral("]"));
    EXPECT_EQ(SmtpServerOptionsChangedEvent(mailServer()).toString(),
              QStringLiteral("SmtpServerOptionsChangedEvent[m_smtpServerOptions=") + record + QStringLiteral("]"));
}

TEST(SmtpServerOptionsMessagesTest, Texts)
{
    EXPECT_EQ(SmtpServerOptionsRequest(7).toString(), QStringLiteral("SmtpServerOptionsRequest[requestId()=7]"));
    EXPECT_EQ(SmtpServerOptionsRequest().toString(), QStringLiteral("SmtpServerOptionsRequest[Null]"));
    EXPECT_EQ(SmtpServerOptionsChangedEvent().toString(), QStringLiteral("SmtpServerOptionsChangedEvent[Null]"));
    // The requests that carry data print no null flag.
    EXPECT_EQ(
        SetSmtpServerOptionsRequest().toString(),
        QStringLiteral("SetSmtpServerOptionsRequest[requestId()=0, m_smtpServerOptions=SmtpServerOptions[Null]]"));
    EXPECT_EQ(SendTestEmailRequest().toString(),
              QStringLiteral("SendTestEmailRequest[requestId()=0, m_recipientEmailAddress=]"));
    EXPECT_EQ(SendTestEmailRequest(4294967295u, QStringLiteral("ann@example.org")).toString(),
              QStringLiteral("SendTestEmailRequest[requestId()=4294967295, m_recipientEmailAddress=ann@example.org]"));
    // Success is an empty error text; the base's empty error still shows.
    EXPECT_EQ(SendTestEmailResponse(3, QString()).toString(),
              QStringLiteral("SendTestEmailResponse[m_requestId=3, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                             "m_errorText=]"));
    EXPECT_EQ(SetSmtpServerOptionsResponse().toString(), QStringLiteral("SetSmtpServerOptionsResponse[Null]"));
}

TEST(SmtpServerOptionsMessagesTest, TestMailResponseCarriesItsOutcomeInTheText)
{
    const QString failure = QStringLiteral("SmtpClient::send failed");
    EXPECT_EQ(SendTestEmailResponse(3, failure).toArgs().toByteArray(), makeArgs(I32{3}, failure).toByteArray());
    const auto decoded = expectDecoded<SendTestEmailResponse>(makeArgs(I32{-1}, failure));
    EXPECT_EQ(decoded.requestId(), 4294967295u);
    EXPECT_EQ(decoded.errorText(), failure);
    EXPECT_EQ(decoded.error(), ResponseError());
}

TEST(SmtpServerOptionsMessagesTest, TrailingElementsAndEmptyAddressAreAccepted)
{
    EXPECT_EQ(expectDecoded<SmtpServerOptionsRequest>(makeArgs(I32{5}, "extra", I64{9})).requestId(), 5u);
    EXPECT_EQ(expectDecoded<SendTestEmailRequest>(makeArgs(I32{6}, "")).recipientEmailAddress(), QString());
}

} // namespace

// The answer a client is sent in place of one whose turn was rolled back (or that could not be encoded): the
// request's own response carrying the failure, so that a client waiting for it by its id hears of it.

#include "append_attachment_chunk_response.h"
#include "attachment_chunk_response.h"
#include "attachment_thumbnail_response.h"
#include "create_attachment_response.h"
#include "create_user_response.h"
#include "force_user_to_change_its_password_response.h"
#include "send_email_address_verification_code_response.h"
#include "send_test_email_response.h"
#include "set_user_name_response.h"
#include "set_user_password_response.h"
#include "shared_outgoing_message.h"
#include "user_self_registration_response.h"
#include "user_session_infos_response.h"
#include "web_client_options_response.h"

#include <gtest/gtest.h>

#include <memory>

using client_server_protocol::AppendAttachmentChunkResponse;
using client_server_protocol::AttachmentChunkResponse;
using client_server_protocol::AttachmentThumbnailResponse;
using client_server_protocol::CreateAttachmentResponse;
using client_server_protocol::ForceUserToChangeItsPasswordResponse;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::CreateUserResponse;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;
using client_server_protocol::SendEmailAddressVerificationCodeError;
using client_server_protocol::SendEmailAddressVerificationCodeResponse;
using client_server_protocol::SendTestEmailResponse;
using client_server_protocol::SetUserNameResponse;
using client_server_protocol::SetUserPasswordResponse;
using client_server_protocol::UserSelfRegistrationError;
using client_server_protocol::UserSelfRegistrationResponse;
using client_server_protocol::UserSessionInfosResponse;
using client_server_protocol::WebClientOptionsResponse;

namespace {

// A chunk tells its outcome in a field of its own: one answered as written becomes an unknown error, which never
// reads as a stored chunk; one refused keeps its refusal.
TEST(FailureFormTest, AChunkAnswerIsToldByItsOwnOutcome)
{
    // Each row pairs the outcome put into the response with the one its failure form must carry.
    // NoError is the row where the two differ; FileWriteError and WrongAttachmentStateError must
    // come through unchanged, so a form that turned everything into UnknownError would fail on
    // them.
    const struct {
        AppendAttachmentChunkErrorTraits::Value held;
        AppendAttachmentChunkErrorTraits::Value sent;
    } cases[] = {
        {AppendAttachmentChunkError::NoError, AppendAttachmentChunkError::UnknownError},
        {AppendAttachmentChunkError::FileWriteError, AppendAttachmentChunkError::FileWriteError},
        {AppendAttachmentChunkError::WrongAttachmentStateError, AppendAttachmentChunkError::WrongAttachmentStateError},
    };
    for (const auto &c : cases) {
        // The checks below are the same lines for all three rows, so a failure is told apart by
        // the name of the outcome held, not of the one expected.
        SCOPED_TRACE(AppendAttachmentChunkError(c.held).name().toStdString());
        // The response is a temporary, gone at the end of this statement, while the form is read
        // after it: the form has to keep alive whatever it reports. The request id 41 and the
        // attachment id 1234 differ, so exchanging them would show below.
        const QSharedPointer<const NetworkMessage> form =
            SharedOutgoingMessage::failureFormOf(AppendAttachmentChunkResponse(41, 1234, c.held));
        // An assertion and not an expectation, since the form is dereferenced next. It ends the
        // whole test, so the rows after a null form are not run.
        ASSERT_FALSE(form.isNull());
        // The static_cast below checks nothing at run time; this comparison is what makes it
        // valid, and so it must stop the test when it fails.
        ASSERT_EQ(form->type(), NetworkMessageType::AppendAttachmentChunkResponse);
        const auto &chunk = static_cast<const AppendAttachmentChunkResponse &>(*form);
        EXPECT_EQ(chunk.requestId(), 41u);
        EXPECT_EQ(chunk.attachmentId(), 1234);
        // The first row goes in with NoError and must come out with UnknownError; the second goes
        // in and comes out with FileWriteError.
        EXPECT_EQ(chunk.chunkError(), AppendAttachmentChunkError(c.sent));
        // The failure is told by chunkError alone: the separate error() keeps code 0 even in the
        // row whose outcome was changed.
        EXPECT_EQ(chunk.error().errorCode(), 0);
    }
}

// A response that carries an error is sent with the storage failure in it and its data empty; one that repeats
// what the request named (a user, an attachment and its offset) keeps that, as its refusals do; one that tells its
// outcome in a field of its own says the failure there, and a refusal stays one.
TEST(FailureFormTest, AResponseThatCarriesAnErrorIsSentWithTheFailure)
{
    // The expected messages take both the error and its text from this one value, so the mail rows
    // 18 and 20, which carry a text, follow its wording without repeating it here.
    const ResponseError failure = ResponseError::storageFailure();
    // Each row gives a whole expected message, with the request id of the held one, and ids 7 to
    // 21 tell the rows apart. In row 12, 1024000 bytes of attachment 1234 at offset 1024000 go in;
    // the same ids and offset come out with the failure and no bytes. Row 17 is given no error at
    // all: its failure shows as a default Attachment under the same request id.
    const struct {
        const char *name;
        // Held through the base class, so that one table can mix the different response classes.
        std::shared_ptr<Response> held;
        std::shared_ptr<Response> sent;
    } cases[] = {
        {"user name", std::make_shared<SetUserNameResponse>(7, ResponseError(), 99),
         std::make_shared<SetUserNameResponse>(7, failure, 99)},
        {"user password", std::make_shared<SetUserPasswordResponse>(8, ResponseError(), 98),
         std::make_shared<SetUserPasswordResponse>(8, failure, 98)},
        {"created user", std::make_shared<CreateUserResponse>(9, ResponseError(), User(5, QStringLiteral("u"), QString(), UserStatus::Active, false, UserProperties(), 1, 2)),
         std::make_shared<CreateUserResponse>(9, failure, User())},
        {"forced password",
         std::make_shared<ForceUserToChangeItsPasswordResponse>(10, ResponseError(), 97,
                                                                QStringLiteral("0123456789abcdef")),
         std::make_shared<ForceUserToChangeItsPasswordResponse>(10, failure, 97, QString())},
        {"sessions",
         std::make_shared<UserSessionInfosResponse>(
             11, ResponseError(), 96,
             UserSessionInfoList(
                 {UserSessionInfo(QByteArray(32, 'h'), 1, 0x7f000001, ClientType(ClientType::Unknown))})),
         std::make_shared<UserSessionInfosResponse>(11, failure, 96, UserSessionInfoList())},
        {"chunk",
         std::make_shared<AttachmentChunkResponse>(12, ResponseError(), 1234, 1024000, QByteArray(1024000, 'c')),
         std::make_shared<AttachmentChunkResponse>(12, failure, 1234, 1024000, QByteArray())},
        {"thumbnail", std::make_shared<AttachmentThumbnailResponse>(13, ResponseError(), 1234, QByteArray(500, 't')),
         std::make_shared<AttachmentThumbnailResponse>(13, failure, 1234, QByteArray())},
        {"options", std::make_shared<WebClientOptionsResponse>(14, ResponseError(), WebClientOptions::defaultOptions()),
         std::make_shared<WebClientOptionsResponse>(14, failure, WebClientOptions())},
        {"registered", std::make_shared<UserSelfRegistrationResponse>(15, UserSelfRegistrationError::NoError),
         std::make_shared<UserSelfRegistrationResponse>(15, UserSelfRegistrationError::CannotCreateUserInDatabase)},
        {"registration refused",
         std::make_shared<UserSelfRegistrationResponse>(16, UserSelfRegistrationError::InvalidPassword),
         std::make_shared<UserSelfRegistrationResponse>(16, UserSelfRegistrationError::InvalidPassword)},
        {"created attachment",
         std::make_shared<CreateAttachmentResponse>(
             17, Attachment(5, 6, 7, AttachmentState(AttachmentState::Initial), QStringLiteral("a.txt"), 10,
                            QByteArray(), AttachmentProperties(), 1, 2)),
         std::make_shared<CreateAttachmentResponse>(17, Attachment())},
        {"test mail sent", std::make_shared<SendTestEmailResponse>(18, QString()),
         std::make_shared<SendTestEmailResponse>(18, failure.errorText())},
        {"test mail refused", std::make_shared<SendTestEmailResponse>(19, QStringLiteral("Timed out")),
         std::make_shared<SendTestEmailResponse>(19, QStringLiteral("Timed out"))},
        {"verification mail sent",
         std::make_shared<SendEmailAddressVerificationCodeResponse>(20, SendEmailAddressVerificationCodeError::NoError,
                                                                    QString()),
         std::make_shared<SendEmailAddressVerificationCodeResponse>(
             20, SendEmailAddressVerificationCodeError::UnspecifiedError, failure.errorText())},
        {"verification mail refused",
         std::make_shared<SendEmailAddressVerificationCodeResponse>(
             21, SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse, QString()),
         std::make_shared<SendEmailAddressVerificationCodeResponse>(
             21, SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse, QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The argument's static type is Response here, so the right form has to be found from the
        // object itself, whereas the chunk test passes the concrete class.
        const QSharedPointer<const NetworkMessage> form = SharedOutgoingMessage::failureFormOf(*c.held);
        ASSERT_FALSE(form.isNull());
        // An expectation, so that after a wrong type the comparison below still runs and prints
        // what the form holds.
        EXPECT_EQ(form->type(), c.sent->type());
        // Comparing encodings checks every encoded field without a cast for each class; a field
        // that is not encoded would go unnoticed. Passing false leaves compression out on both
        // sides, and the readable text is added because raw bytes say little in a failure report.
        EXPECT_EQ(form->toByteArray(false), c.sent->toByteArray(false)) << form->toString().toStdString();
    }
}

} // namespace

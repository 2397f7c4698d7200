// The answer a client is sent in place of one whose turn was rolled back (or that could not be encoded): the
// request's own response carrying the failure, so that a client waiting for it by its id hears of it.

#include "append_attachment_chunk_response.h"
#include "set_user_name_response.h"
#include "shared_outgoing_message.h"

#include <gtest/gtest.h>

using client_server_protocol::AppendAttachmentChunkResponse;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::ResponseError;
using client_server_protocol::SetUserNameResponse;

namespace {

// A chunk tells its outcome in a field of its own: one answered as written becomes an unknown error, which never
// reads as a stored chunk; one refused keeps its refusal.
TEST(FailureFormTest, AChunkAnswerIsToldByItsOwnOutcome)
{
    const struct {
        AppendAttachmentChunkErrorTraits::Value held;
        AppendAttachmentChunkErrorTraits::Value sent;
    } cases[] = {
        {AppendAttachmentChunkError::NoError, AppendAttachmentChunkError::UnknownError},
        {AppendAttachmentChunkError::FileWriteError, AppendAttachmentChunkError::FileWriteError},
        {AppendAttachmentChunkError::WrongAttachmentStateError, AppendAttachmentChunkError::WrongAttachmentStateError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AppendAttachmentChunkError(c.held).name().toStdString());
        const QSharedPointer<const NetworkMessage> form =
            SharedOutgoingMessage::failureFormOf(AppendAttachmentChunkResponse(41, 1234, c.held));
        ASSERT_FALSE(form.isNull());
        ASSERT_EQ(form->type(), NetworkMessageType::AppendAttachmentChunkResponse);
        const auto &chunk = static_cast<const AppendAttachmentChunkResponse &>(*form);
        EXPECT_EQ(chunk.requestId(), 41u);
        EXPECT_EQ(chunk.attachmentId(), 1234);
        EXPECT_EQ(chunk.chunkError(), AppendAttachmentChunkError(c.sent));
        EXPECT_EQ(chunk.error().errorCode(), 0);
    }
}

// A response that carries an error is sent with the storage failure in it, and nothing else of what it held.
TEST(FailureFormTest, AResponseThatCarriesAnErrorIsSentWithTheFailure)
{
    const QSharedPointer<const NetworkMessage> form =
        SharedOutgoingMessage::failureFormOf(SetUserNameResponse(7, ResponseError(), 99));
    ASSERT_FALSE(form.isNull());
    ASSERT_EQ(form->type(), NetworkMessageType::SetUserNameResponse);
    const auto &answer = static_cast<const SetUserNameResponse &>(*form);
    EXPECT_EQ(answer.requestId(), 7u);
    EXPECT_EQ(answer.error().errorText(), ResponseError::storageFailure().errorText());
    // The bytes of the form a refusal of the same request is sent in, with user id 0.
    EXPECT_EQ(form->toByteArray(false),
              SetUserNameResponse(7, ResponseError::storageFailure(), 0).toByteArray(false));
}

} // namespace

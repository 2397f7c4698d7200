#pragma once

#include "network_message_class.h"
#include "response.h"
#include "value_enum.h"

namespace client_server_protocol {

struct InitConnectionResponseStatusTraits {
    enum Value : qint8 { Success = 0, UserSessionNotFoundError = 1, UnknownError = 3 };
    static constexpr ValueEnumName names[] = {
        {Success, "Success"}, {UserSessionNotFoundError, "UserSessionNotFoundError"}, {UnknownError, "UnknownError"}};
    static constexpr Value catchAll = UnknownError;
    static constexpr const char *fromIntText = "Unexpected statusValue:";
};

// Whether a further connection joined its user session. Failure travels in the status: there is no error slot.
class InitConnectionResponse : public Response
{
public:
    class Status : public ValueEnum<Status, InitConnectionResponseStatusTraits>
    {
    public:
        using ValueEnum::ValueEnum;
    };

    // The status of a received number; an unknown one logs and gives UnknownError.
    static Status castToStatus(signed char value) { return Status::fromInt(value); }

    // A refused request: UnknownError; the error stays in memory only.
    InitConnectionResponse(quint32 requestId, const ResponseError &error);

#define InitConnectionResponse_FIELDS(F) F(Status, status, {Status::UnknownError}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(InitConnectionResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(InitConnectionResponse)

} // namespace client_server_protocol

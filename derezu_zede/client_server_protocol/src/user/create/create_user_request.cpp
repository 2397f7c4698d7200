#include "create_user_request.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The profile is the last element and older clients leave it out or send something else in its place: both
// give the default profile, never a refused request. Bytes that are no profile give the default too.
struct OptionalProfileWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UserProperties &value) { args.appendByteArray(value.toByteArray()); }
    static UserProperties read(ArgReader &reader)
    {
        QByteArrayView bytes;
        if (!reader.hasNext() || !reader.args().getByteArrayView(reader.position(), &bytes))
            return UserProperties();
        return UserProperties::fromByteArray(reader.readByteArray());
    }
    static QString text(const UserProperties &value) { return value.toString(); }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreateUserRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol

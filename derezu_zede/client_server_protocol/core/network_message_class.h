#pragma once

// How a message class makes itself known to the codec, to clone and to the error-response factory.
//
// Right after the class declaration, inside namespace client_server_protocol, its header states
//
//   TESMAR_NETWORK_MESSAGE_CLASS(LogoutRequest)
//
// where the class name is the name of its message type in NetworkMessageType. Every header below the src
// folder of this library is included by the dispatch code, so that line is the class's only registration.
// A registered class provides `static Class fromArgs(const ArgList &)` and a copy constructor.
//
// A request whose refusal or failure is answered with an error in its own response (not with a ServerErrorEvent)
// names that response right after its registration:
//
//   TESMAR_NETWORK_MESSAGE_CLASS(LogoutRequest)
//   TESMAR_ERROR_RESPONSE(LogoutRequest, LogoutResponse)
//
// and the response provides `Class(quint32 requestId, const ResponseError &)`. The error-response factory
// (Response::createErrorResponse) reads only these lines.

#include "network_message_type.h"
#include "value_fields.h"

#include <type_traits>

namespace client_server_protocol {

// The message class of a type; void until a class registers for it.
template <NetworkMessageType::Value Type>
struct NetworkMessageClass {
    using Class = void;
};

// The response that carries the error of a refused or failed request of a type; void for a request answered with a
// ServerErrorEvent then.
template <NetworkMessageType::Value RequestType>
struct ErrorResponseClass {
    using Class = void;
};

// How a listed field is taken by the value constructor and given by its accessor: numbers, flags and plain
// enumerations by value, everything else by const reference.
template <typename T>
using MessageFieldParam = ValueFieldParam<T>;

} // namespace client_server_protocol

// The class side of a field list (see message_fields.h): members, accessors and the two constructors follow from
// the list macro Class##_FIELDS, through the helpers of value_fields.h.

// The whole class body of a kind: the null constructor Base(type nullArgs...), the value constructor taking
// (head..., fields...) and passing (type baseArgs...) to its base, explicit when it takes one argument (the field
// count equals oneFieldCount), the accessors, the three operations and, private, wireFields() and the members.
#define TESMAR_MESSAGE_FIELD_CLASS_(Class, Base, nullArgs, head, baseArgs, oneFieldCount)                              \
public:                                                                                                                \
    Class()                                                                                                            \
        : Base(NetworkMessageType::Class TESMAR_UNPAREN_ nullArgs)                                                     \
    {                                                                                                                  \
    }                                                                                                                  \
    explicit(0 Class##_FIELDS(TESMAR_FIELD_COUNT_) == oneFieldCount)                                                   \
        Class(TESMAR_DROP_LEADING_COMMA_(TESMAR_UNPAREN_ head Class##_FIELDS(TESMAR_FIELD_PARAM_)))                    \
        : Base(NetworkMessageType::Class TESMAR_UNPAREN_ baseArgs) Class##_FIELDS(TESMAR_FIELD_INIT_)                  \
    {                                                                                                                  \
    }                                                                                                                  \
    Class##_FIELDS(TESMAR_FIELD_ACCESSOR_)                                                                             \
                                                                                                                       \
        static Class                                                                                                   \
        fromArgs(const ArgList &args);                                                                                 \
    ArgList toArgs() const override;                                                                                   \
    QString toString() const override;                                                                                 \
                                                                                                                       \
private:                                                                                                               \
    static auto wireFields();                                                                                          \
    Class##_FIELDS(TESMAR_FIELD_MEMBER_)

// A request: Class() is the null request, Class(requestId, fields...) the value.
#define TESMAR_REQUEST_FIELDS(Class)                                                                                   \
    TESMAR_MESSAGE_FIELD_CLASS_(Class, Request, (), (, quint32 requestId), (, requestId), 0)

// A response: Class() is the null response, Class(requestId, error, fields...) the value.
#define TESMAR_RESPONSE_FIELDS(Class)                                                                                  \
    TESMAR_MESSAGE_FIELD_CLASS_(Class, Response, (), (, quint32 requestId, const ResponseError &error),                \
                                (, requestId, error), -1)

// A response that carries no error (its wire fields start with WithoutErrorSlot()): Class(requestId, fields...).
#define TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(Class)                                                                    \
    TESMAR_MESSAGE_FIELD_CLASS_(Class, Response, (), (, quint32 requestId), (, requestId, ResponseError()), 0)

// An event or broadcast with at least one field: Class() is the null event, Class(fields...) the value.
#define TESMAR_EVENT_FIELDS(Class) TESMAR_MESSAGE_FIELD_CLASS_(Class, NetworkMessage, (, true), (), (, false), 1)

#define TESMAR_NETWORK_MESSAGE_CLASS(ClassName)                                                                        \
    template <>                                                                                                        \
    struct NetworkMessageClass<NetworkMessageType::ClassName> {                                                        \
        using Class = ClassName;                                                                                       \
    };

// The request's header names the response; the response's own header declares it in full.
#define TESMAR_ERROR_RESPONSE(RequestName, ResponseName)                                                               \
    class ResponseName;                                                                                                \
    template <>                                                                                                        \
    struct ErrorResponseClass<NetworkMessageType::RequestName> {                                                       \
        using Class = ResponseName;                                                                                    \
    };

// An event that carries nothing (its field list is empty): Class() is the null event and Class(bool isNull) the
// event, since a value constructor without fields would be the null one. Senders pass false.
#define TESMAR_EVENT_WITHOUT_FIELDS(Class)                                                                             \
public:                                                                                                                \
    Class()                                                                                                            \
        : NetworkMessage(NetworkMessageType::Class, true)                                                              \
    {                                                                                                                  \
    }                                                                                                                  \
    explicit Class(bool isNull)                                                                                        \
        : NetworkMessage(NetworkMessageType::Class, isNull)                                                            \
    {                                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
    static Class fromArgs(const ArgList &args);                                                                        \
    ArgList toArgs() const override;                                                                                   \
    QString toString() const override;                                                                                 \
                                                                                                                       \
private:                                                                                                               \
    static auto wireFields();

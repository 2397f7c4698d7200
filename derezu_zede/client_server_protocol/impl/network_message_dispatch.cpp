/*
 * Turns a run-time message type into the class registered for it, so that callers can work with
 * base pointers alone. The public lookups are switches generated from
 * TESMAR_NETWORK_MESSAGE_TYPES; each case names its type as a template argument, and the template
 * settles at compile time whether the class can do the job. A type without a class resolves to
 * void and takes the null branch. The pairing of requests with responses works differently: it
 * matches names in a table built once and asks the class lookup which types to admit.
 */
#include "network_message_dispatch.h"

#include "decoding_log.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "server_error_event.h"

// Every message class header; each registers its class with TESMAR_NETWORK_MESSAGE_CLASS.
#include "network_message_class_headers.h"

#include <QDebug>
#include <QHash>

#include <string_view>
#include <type_traits>

using namespace client_server_protocol;

namespace client_server_protocol_impl {

namespace {

// Void for a type that has no registered class, so the users of this alias test for void, or use
// traits that accept void, before they touch a member of the class.
template <NetworkMessageType::Value Type>
using ClassOf = typename NetworkMessageClass<Type>::Class;

constexpr bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for a text shorter than the suffix, say 4 characters against
    // 7, the unsigned subtraction would wrap and substr() would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A registered class must derive from the base its name promises; request handling dispatches on that.
template <NetworkMessageType::Value Type>
constexpr bool hasExpectedBase(std::string_view name)
{
    using Class = ClassOf<Type>;
    // Without a class there is no base to compare, so such a type passes.
    if constexpr (std::is_void_v<Class>) {
        return true;
    } else {
        if (endsWith(name, "Request"))
            return std::is_base_of_v<Request, Class>;
        if (endsWith(name, "Response"))
            return std::is_base_of_v<Response, Class>;
        // Any other name promises a plain message: a class that derives from Request or Response
        // without the matching suffix fails too, since it would be treated as one under a name
        // that hides it.
        return std::is_base_of_v<NetworkMessage,
                                 Class> && !std::is_base_of_v<Request, Class> && !std::is_base_of_v<Response, Class>;
    }
}

#define TESMAR_CHECK_BASE(name, number)                                                                                \
    static_assert(hasExpectedBase<NetworkMessageType::name>(#name), #name " derives from the wrong base");
// Expands to one static_assert per listed type, so a wrong base stops the build with the name of
// the type.
TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_CHECK_BASE)
#undef TESMAR_CHECK_BASE

void logNoClass(NetworkMessageType type)
{
    // The limiter affects the log line only; the callers return null whether or not it was
    // written.
    if (admitDecodingLine())
        qCritical() << "Unhandled case:" << type.toInt();
}

// The class's own fromArgs() does the parsing and reports failure through a null message, which
// becomes a null pointer here. Both branches must be if constexpr, because void has no fromArgs()
// to compile.
template <NetworkMessageType::Value Type>
NetworkMessage *decodeAs(const ArgList &args)
{
    using Class = ClassOf<Type>;
    if constexpr (std::is_void_v<Class>) {
        logNoClass(Type);
        return nullptr;
    } else {
        Class message = Class::fromArgs(args);
        if (message.isNull()) {
            if (admitDecodingLine())
                qCritical().noquote() << "Cannot create" << NetworkMessageType(Type).name() << "from QByteArray";
            return nullptr;
        }
        // The parsed value moves to the heap as its concrete class. The raw pointer goes to the
        // caller, and nothing here keeps or deletes it.
        return new Class(std::move(message));
    }
}

// Copies through the concrete class's copy constructor, so the fields of the derived class are
// kept rather than sliced down to NetworkMessage.
template <NetworkMessageType::Value Type>
NetworkMessage *cloneAs(const NetworkMessage &message)
{
    using Class = ClassOf<Type>;
    if constexpr (std::is_void_v<Class>) {
        logNoClass(Type);
        return nullptr;
    } else {
        // Every constructor of a class sets the class's own type, so the type names the object's class.
        return new Class(static_cast<const Class &>(message));
    }
}

// A response of the class with the request id and the error; null for a class that cannot carry an error.
template <class Class>
QSharedPointer<Response> newErrorResponse(quint32 requestId, const ResponseError &error)
{
    // Both traits are false for void, so a type without a class needs no separate test. The
    // condition is part of if constexpr so that classes lacking the (request id, error)
    // constructor still compile.
    if constexpr (std::is_base_of_v<Response, Class> && std::is_constructible_v<Class, quint32, ResponseError>) {
        return QSharedPointer<Response>(new Class(requestId, error));
    } else {
        return {};
    }
}

// The error response a request's header names, built with the request's id; null for a request without one.
template <NetworkMessageType::Value RequestType>
QSharedPointer<Response> errorResponseFor(quint32 requestId, const ResponseError &error)
{
    using Answer = typename ErrorResponseClass<RequestType>::Class;
    // The checks run only for a request type that names an answer. For the others Answer is void
    // and newErrorResponse() returns null.
    if constexpr (!std::is_void_v<Answer>) {
        static_assert(std::is_base_of_v<Request, ClassOf<RequestType>>, "only a request has an error response");
        static_assert(std::is_base_of_v<Response, Answer> && std::is_constructible_v<Answer, quint32, ResponseError>,
                      "an error response is a response with a (request id, error) constructor");
    }
    return newErrorResponse<Answer>(requestId, error);
}

} // namespace

NetworkMessage *NetworkMessageDispatch::decode(NetworkMessageType type, const ArgList &args)
{
    switch (type.value()) {
#define TESMAR_DECODE_CASE(name, number)                                                                               \
    case NetworkMessageType::name:                                                                                     \
        return decodeAs<NetworkMessageType::name>(args);
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_DECODE_CASE)
#undef TESMAR_DECODE_CASE
    }
    // Each generated case returns, so only a value missing from the type list gets here; its
    // number goes to the log.
    logNoClass(type);
    return nullptr;
}

NetworkMessage *NetworkMessageDispatch::clone(const NetworkMessage &message)
{
    switch (message.type().value()) {
#define TESMAR_CLONE_CASE(name, number)                                                                                \
    case NetworkMessageType::name:                                                                                     \
        return cloneAs<NetworkMessageType::name>(message);
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_CLONE_CASE)
#undef TESMAR_CLONE_CASE
    }
    logNoClass(message.type());
    return nullptr;
}

// Starts from the request's type and takes the answer's class from ErrorResponseClass, not from
// the name pairing in responseTypeOf(). Unlike decode() and clone(), it returns null without
// logging, so a caller has to test the result.
QSharedPointer<Response> NetworkMessageDispatch::errorResponse(NetworkMessageType requestType, quint32 requestId,
                                                               const ResponseError &error)
{
    switch (requestType.value()) {
#define TESMAR_ERROR_RESPONSE_CASE(name, number)                                                                       \
    case NetworkMessageType::name:                                                                                     \
        return errorResponseFor<NetworkMessageType::name>(requestId, error);
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_ERROR_RESPONSE_CASE)
#undef TESMAR_ERROR_RESPONSE_CASE
    }
    return {};
}

// Takes the response's own type, so no request mapping is consulted. A response class without a
// (request id, error) constructor gives null as well, again without a log line.
QSharedPointer<Response> NetworkMessageDispatch::errorResponseOfType(NetworkMessageType responseType, quint32 requestId,
                                                                     const ResponseError &error)
{
    switch (responseType.value()) {
#define TESMAR_ERROR_FORM_CASE(name, number)                                                                           \
    case NetworkMessageType::name:                                                                                     \
        return newErrorResponse<ClassOf<NetworkMessageType::name>>(requestId, error);
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_ERROR_FORM_CASE)
#undef TESMAR_ERROR_FORM_CASE
    }
    return {};
}

NetworkMessageType NetworkMessageDispatch::responseTypeOf(NetworkMessageType requestType)
{
    // Built on the first call and only read afterwards; C++ makes the initialisation of a local
    // static safe when several threads arrive at once.
    static const QHash<int, NetworkMessageType> responses = [] {
        QHash<QString, NetworkMessageType> byName;
#define TESMAR_BY_NAME_ENTRY(name, number) byName.insert(QStringLiteral(#name), NetworkMessageType::name);
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_BY_NAME_ENTRY)
#undef TESMAR_BY_NAME_ENTRY
        const QLatin1StringView requestSuffix("Request");
        QHash<int, NetworkMessageType> paired;
        for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
            // Requests without a class are left out, so looking them up gives Unknown.
            if (!it.key().endsWith(requestSuffix) || !hasMessageClass(it.value()))
                continue;
            // Swaps the suffix: "FooRequest" loses its 7 last characters, and "Foo" becomes
            // "FooResponse". A name that is not in the list ends at cend(), which must be ruled
            // out before the iterator is read.
            const auto response =
                byName.constFind(it.key().chopped(requestSuffix.size()) + QStringLiteral("Response"));
            if (response != byName.cend() && hasMessageClass(response.value()))
                paired.insert(it.value().toInt(), response.value());
        }
        return paired;
    }();
    return responses.value(requestType.toInt(), NetworkMessageType::Unknown);
}

bool NetworkMessageDispatch::hasMessageClass(NetworkMessageType type)
{
    // Each case returns a compile-time constant; a value outside the type list falls through to
    // false.
    switch (type.value()) {
#define TESMAR_HAS_CLASS_CASE(name, number)                                                                            \
    case NetworkMessageType::name:                                                                                     \
        return !std::is_void_v<ClassOf<NetworkMessageType::name>>;
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_HAS_CLASS_CASE)
#undef TESMAR_HAS_CLASS_CASE
    }
    return false;
}

} // namespace client_server_protocol_impl

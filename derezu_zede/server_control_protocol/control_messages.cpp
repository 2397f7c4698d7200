/*
 * Generates fromArgs(), toArgs() and toString() for the six control messages from the field lists
 * in the header. Decoding reads the arguments by position into locals and passes them to the value
 * constructor; encoding appends the members in the same order. Overloads on the field type choose
 * the matching ArgList call, so the C++ type of a field decides its wire type.
 */
#include "control_messages.h"

#include "to_string_builder.h"

#include <QDebug>

namespace zuredu_dovado_control_protocol {

namespace {

// Each field type with the ArgList getter and appender of its tag.
bool readControlArg(const ArgList &args, int index, qint32 *value)
{
    // The pointer type selects the overload and does not convert, so a field of a type without a
    // reader here fails to compile.
    return args.getInt32(index, value);
}
bool readControlArg(const ArgList &args, int index, qint64 *value)
{
    return args.getInt64(index, value);
}
bool readControlArg(const ArgList &args, int index, quint16 *value)
{
    return args.getUInt16(index, value);
}
bool readControlArg(const ArgList &args, int index, QString *value)
{
    return args.getString(index, value);
}

void appendControlArg(ArgList &args, qint32 value)
{
    args.appendInt32(value);
}
void appendControlArg(ArgList &args, qint64 value)
{
    args.appendInt64(value);
}
void appendControlArg(ArgList &args, quint16 value)
{
    args.appendUInt16(value);
}
void appendControlArg(ArgList &args, const QString &value)
{
    args.appendString(value);
}

// Decoding stops at the first argument that is missing or of another kind.
template <typename Message>
Message wrongArgs(const ArgList &args)
{
    // The default-constructed message is null, and that is how the caller learns of the failure. A
    // PingRequest with only 7 and 1000 fails at index 2, where the process id is expected.
    qCritical().noquote() << "Wrong args:" << args.toString();
    return Message();
}

} // namespace

} // namespace zuredu_dovado_control_protocol

// The three operations of a class from its field list. The text is built the same way for every class: a null
// message prints Class[Null], a request or response its id under idLabel first.
#define TESMAR_CONTROL_FIELD_READ_(Type, name, init, ...)                                                              \
    Type name init;                                                                                                    \
    if (!readControlArg(args, index++, &name))                                                                         \
        return wrongArgs<Self>(args);
// Every name brings its own comma in front, so PingRequest yields ", requestId,
// clientTimestampUtcMillis, processId" and the first comma is dropped where the list is used.
#define TESMAR_CONTROL_FIELD_ARG_(Type, name, init, ...) , name
// The member must be called m_ plus the field name; for the request id that is the protected
// member of Request or Response.
#define TESMAR_CONTROL_FIELD_APPEND_(Type, name, init, ...) appendControlArg(args, m_##name);
// The id is read and written as the first argument, before the class's own fields. Hidden has no
// effect here, since the three macros above ignore that parameter; the id's text comes from
// idText.
#define TESMAR_CONTROL_ID_FIELD_(F) F(qint32, requestId, {}, Hidden)
// Events have no id, so their own fields start at index 0.
#define TESMAR_CONTROL_NO_FIELD_(F)
// The order of a field list is the wire order, so reordering fields changes the format for both
// directions. Self lets the read macro name the class, which it does not get as a parameter. The
// final index is not compared with the number of arguments, so surplus ones are ignored. Q_UNUSED
// keeps a class without any fields free of a warning.
#define TESMAR_CONTROL_CODEC_(Class, headFields, idText)                                                               \
    Class Class::fromArgs(const ArgList &args)                                                                         \
    {                                                                                                                  \
        using Self = Class;                                                                                            \
        int index = 0;                                                                                                 \
        headFields(TESMAR_CONTROL_FIELD_READ_) Class##_FIELDS(TESMAR_CONTROL_FIELD_READ_) Q_UNUSED(index);             \
        return Class(TESMAR_DROP_LEADING_COMMA_(headFields(TESMAR_CONTROL_FIELD_ARG_)                                  \
                                                    Class##_FIELDS(TESMAR_CONTROL_FIELD_ARG_)));                       \
    }                                                                                                                  \
    ArgList Class::toArgs() const                                                                                      \
    {                                                                                                                  \
        ArgList args;                                                                                                  \
        headFields(TESMAR_CONTROL_FIELD_APPEND_) Class##_FIELDS(TESMAR_CONTROL_FIELD_APPEND_) return args;             \
    }                                                                                                                  \
    QString Class::toString() const                                                                                    \
    {                                                                                                                  \
        ToStringBuilder builder(QStringLiteral(#Class));                                                               \
        builder.addBool(QStringLiteral("m_isNull"), isNull());                                                         \
        idText TESMAR_FIELDS_TEXT_(Class) return builder.toString();                                                   \
    }
// The empty last argument leaves the id out of the text.
#define TESMAR_CONTROL_EVENT_CODEC(Class) TESMAR_CONTROL_CODEC_(Class, TESMAR_CONTROL_NO_FIELD_, )
// The label affects only the text: "requestId()" with id 5 prints requestId()=5, while the bytes
// stay the same.
#define TESMAR_CONTROL_EXCHANGE_CODEC(Class, idLabel)                                                                  \
    TESMAR_CONTROL_CODEC_(Class, TESMAR_CONTROL_ID_FIELD_,                                                             \
                          builder.add(QStringLiteral(idLabel), QString::number(m_requestId));)

namespace zuredu_dovado_control_protocol {

// A new message needs a line here and also its class, its number in NetworkMessageType with the
// two switches there, and a case in createFromByteArray().
TESMAR_CONTROL_EVENT_CODEC(ServerErrorEvent)
TESMAR_CONTROL_EXCHANGE_CODEC(PingRequest, "m_requestId")
TESMAR_CONTROL_EXCHANGE_CODEC(PingResponse, "m_requestId")
TESMAR_CONTROL_EXCHANGE_CODEC(ServerInitialInfoRequest, "m_requestId")
// The two later classes name the base's id and null flag by their accessors.
TESMAR_CONTROL_EXCHANGE_CODEC(ServerInitialInfoResponse, "requestId()")
TESMAR_CONTROL_EVENT_CODEC(CreateOrUpdateAdminAccountCommand)

} // namespace zuredu_dovado_control_protocol

#pragma once

// The shared machinery of the message classes: a class states each field once, and its members, accessors,
// constructors, fromArgs, toArgs and toString follow from that statement. The protocol-independent part (print
// tags, the per-field class helpers, the per-field checks) is value_fields.h of qtaux_core_base; this header adds
// the wire.
//
// The field list. A class's header defines, inside the class, the macro Class_FIELDS with one entry per field in
// wire order, and names its kind (TESMAR_REQUEST_FIELDS, TESMAR_RESPONSE_FIELDS,
// TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR, TESMAR_EVENT_FIELDS, from network_message_class.h); every line of the
// macro but its last ends with a backslash, left out here:
//
//   class SendNudgeRequest : public Request
//   {
//   #define SendNudgeRequest_FIELDS(F)
//       F(qint64, roomId, {}, Value)
//       /* Ascending, without repeats. */
//       F(FlatSet<qint64>, userIds, {}, Value)
//       TESMAR_REQUEST_FIELDS(SendNudgeRequest)
//   };
//
// An entry F(Type, name, {init}, Print, Presence, Wire) gives the member m_name (initialised with {init}: {} for
// zero, false or the type's default, {-1} and the like otherwise), the accessor name() and the constructor
// parameter name. Print is a print tag of value_fields.h (Value, Hidden, Size, Name, Text, Hash, ...). Presence
// and Wire may be left out from the right:
//   Presence   Required (the default), or how a peer may leave the field out (below)
//   Wire       how the field travels; by default MessageWire<Type> (message_wires.h)
// Numbers, flags and plain enumerations are taken and given by value, other types by const reference. The kind
// macro writes the null constructor Class(), the value constructor (requests Class(requestId, fields...),
// responses Class(requestId, error, fields...) or without the error Class(requestId, fields...), events
// Class(fields...); explicit when it takes one argument), the accessors, the declarations of the three
// operations and, private, wireFields() and the members. It ends in the private section; constructors or
// functions written by hand follow it after their own access label. The source then states only
//
//   TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendNudgeRequest)
//
// with messageFields' leading arguments (WithoutErrorSlot(), a MessageForm) after the class name where the class
// needs them. A class that writes fromArgs, toArgs or toString itself (a check after reading, a text of its own)
// states TESMAR_WIRE_FIELDS_FROM_LIST(Class) instead and builds them on those wire fields. A type with a comma in
// it cannot stand in an entry: name it with an alias first (a wire may hold commas: it comes last).
//
// Trailing fields that older peers leave out name their default in the Presence column:
//   Optional(d)          read when any element is left, else d; a partial field fails the message
//   OptionalWithNext(d)  comes only together with the next field: a run of such fields and the field after it are
//                        read when the list holds every element of all of them, else all take their defaults (a
//                        partial run is ignored)
//   Lenient(d)           read when it is there and readable; absent, mistyped or refused gives d without failing
// A required field after an optional one, or a run that ends the list, stops the build.
//
// A field whose type has no wire (no MessageWire<Type> and no Wire named), or whose print tag does not fit its
// type, stops the build with a static_assert naming the class and the field.
//
// The wire form: requests start with the request id (Int32), responses with the request id and, unless the
// fields start with WithoutErrorSlot(), the error bytes (ByteArray); then the fields in order. fromArgs reads them
// in that order and builds the class with its value constructor: requests (id, fields...), responses with the
// error slot (id, error, fields...), responses without it (id, fields...), events and broadcasts (fields...).
// Any failed read logs the failure record (with the class's own source file as context) and gives the null
// object, built by the class's constructor without arguments. An event without fields has a constructor taking its
// null flag, since its value constructor would be that one.

#include "arg_list.h"
#include "arg_reader.h"
#include "message_wires.h"
#include "request.h"
#include "response.h"
#include "to_string_builder.h"
#include "value_fields.h"

#include <QtGlobal>

#include <concepts>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace client_server_protocol {

// Where a class's fromArgs is, for the context of its failure record.
struct MessageSource {
    const char *file;
    int line;
    const char *function;
};

#define TESMAR_MESSAGE_SOURCE                                                                                          \
    ::client_server_protocol::MessageSource                                                                            \
    {                                                                                                                  \
        __FILE__, __LINE__, Q_FUNC_INFO                                                                                \
    }

// What a class's text and failure record look like, where it departs from the common form.
struct MessageForm {
    // Requests and events: the label of the leading null flag; null for none.
    const char *nullLabel = "m_isNull";
    // Requests: the label of the request id; null for none.
    const char *requestIdLabel = "requestId()";
    // Requests: the text starts from the base text of Request (its null flag and id) as a nameless first entry, as
    // responses start from theirs; the two labels above are then unused.
    bool requestBaseText = false;
    // The failure record holds only the reader's error text ("Cannot read qint32 by index 1"), not the list.
    bool logReaderError = false;
    // No failure path: the class is built from whatever was read, missing elements giving their defaults.
    bool lenient = false;
};

namespace message_fields_impl {

// The failure record: critical, with the class's source as context.
void logFailure(const MessageSource &source, const ArgList &args, const ArgReader &reader, bool readerError);

QString sessionIdHashText(const QByteArray &userSessionId);

// Whether Wire carries a T: it counts its elements, writes a T and reads something a T is made of.
template <typename T, typename Wire>
constexpr bool hasWireForm = requires(ArgList &args, ArgReader &reader, const T &value)
{
    Wire::elementCount;
    Wire::write(args, value);
    {
        Wire::read(reader)
        } -> std::convertible_to<T>;
};

// Whether the field's print tag fits its type; Value prints by the wire's text. A type without a wire passes: its
// own check stops the build, and a second message saying that Value does not fit would only mislead.
template <typename T, typename Wire, FieldPrint Style, FieldLabel Label>
constexpr bool messagePrintFits()
{
    if constexpr (Style == FieldPrint::Value && !hasWireForm<T, Wire>)
        return true;
    else if constexpr (Style == FieldPrint::Value)
        return requires(const T &value)
        {
            QString(Wire::text(value));
        };
    else
        return fieldPrintFits<T, Style>();
}

// Stands in for a wire the type does not have, so that the field's check is the only message the build gives.
template <typename T>
struct MissingWire {
    static constexpr int elementCount = 0;
    static void write(ArgList &, const T &) { }
    static T read(ArgReader &) { return T(); }
    static QString text(const T &) { return QString(); }
};

// The plain text of a field by its wire; a function object so that a wire without text() is asked only for a field
// that prints its value.
template <typename Wire>
struct WireText {
    template <typename T>
    QString operator()(const T &value) const
    {
        return Wire::text(value);
    }
};

} // namespace message_fields_impl

// How a field may be missing from a received list (the Presence column of an entry).
enum class FieldPresence { Required, Optional, OptionalWithNext, Lenient };

// One member on the wire: its member pointer, print style and label, wire type and presence; a field that may be
// missing carries the value it then takes.
template <typename ClassT, typename T, typename WireT, FieldPrint Style, FieldLabel Label,
          FieldPresence Presence = FieldPresence::Required>
struct MessageField {
    using Class = ClassT;
    using Value = T;
    using Wire = WireT;
    static constexpr FieldPrint style = Style;
    static constexpr auto label = Label;
    static constexpr FieldPresence presence = Presence;
    static constexpr int elementCount = Wire::elementCount;

    struct NoDefault { };

    T Class::*member;
    [[no_unique_address]] std::conditional_t<Presence == FieldPresence::Required, NoDefault, T> defaultValue;

    auto optional(T value) const { return withDefault<FieldPresence::Optional>(std::move(value)); }
    auto optionalWithNext(T value) const { return withDefault<FieldPresence::OptionalWithNext>(std::move(value)); }
    auto lenient(T value) const { return withDefault<FieldPresence::Lenient>(std::move(value)); }

private:
    template <FieldPresence P>
    MessageField<Class, T, Wire, Style, Label, P> withDefault(T value) const
    {
        static_assert(Presence == FieldPresence::Required, "a field has one presence");
        return {member, std::move(value)};
    }
};

// The wire of an entry: the one it names, else its type's.
template <typename T, typename Wire = MessageWire<T>>
using FieldWire = Wire;

// field<Style, Label>(&Class::m_x) travels by MessageWire<T>, field<Style, Label, Wire>(...) by the wire named.
template <FieldPrint Style, FieldLabel Label, typename Wire = void, typename Class, typename T>
constexpr auto field(T Class::*member)
{
    using Named = std::conditional_t<std::is_void_v<Wire>, MessageWire<T>, Wire>;
    using Checked =
        std::conditional_t<message_fields_impl::hasWireForm<T, Named>, Named, message_fields_impl::MissingWire<T>>;
    return MessageField<Class, T, Checked, Style, Label>{member, {}};
}

// Marks a response whose element 1 is its first field rather than the error; it keeps the empty error.
struct WithoutErrorSlot { };

template <bool ErrorSlot, typename... Fields>
struct MessageFields {
    static constexpr bool errorSlot = ErrorSlot;
    MessageForm form;
    std::tuple<Fields...> fields;

    // Required fields come first, and a field that comes with the next one has a next one.
    static constexpr bool optionalFieldsTrail()
    {
        constexpr FieldPresence presences[] = {Fields::presence..., FieldPresence::Required};
        bool optionalSeen = false;
        for (std::size_t i = 0; i < sizeof...(Fields); ++i) {
            if (presences[i] == FieldPresence::Required && optionalSeen)
                return false;
            if (presences[i] == FieldPresence::OptionalWithNext
                && (i + 1 == sizeof...(Fields) || presences[i + 1] == FieldPresence::Required))
                return false;
            optionalSeen = optionalSeen || presences[i] != FieldPresence::Required;
        }
        return true;
    }
};

template <typename... Fields>
auto messageFields(MessageForm form, Fields... fields)
{
    return MessageFields<true, Fields...>{form, std::tuple<Fields...>(std::move(fields)...)};
}

template <typename... Fields>
auto messageFields(Fields... fields)
{
    return MessageFields<true, Fields...>{MessageForm(), std::tuple<Fields...>(std::move(fields)...)};
}

template <typename... Fields>
auto messageFields(WithoutErrorSlot, MessageForm form, Fields... fields)
{
    return MessageFields<false, Fields...>{form, std::tuple<Fields...>(std::move(fields)...)};
}

template <typename... Fields>
auto messageFields(WithoutErrorSlot, Fields... fields)
{
    return MessageFields<false, Fields...>{MessageForm(), std::tuple<Fields...>(std::move(fields)...)};
}

namespace message_fields_impl {

// The elements of the group that starts at field index first: a run of fields that come with the next, and the
// field after the run.
template <typename... Fields>
constexpr int groupElementCount(std::size_t first)
{
    constexpr int counts[] = {Fields::elementCount..., 0};
    constexpr bool withNext[] = {(Fields::presence == FieldPresence::OptionalWithNext)..., false};
    int elements = 0;
    std::size_t i = first;
    do {
        elements += counts[i];
    } while (withNext[i++]);
    return elements;
}

// Reads field I. groupPresent carries the decision of an optional group from its first field to the rest.
template <std::size_t I, typename... Fields>
auto readField(ArgReader &reader, const std::tuple<Fields...> &fields, bool &groupPresent)
{
    using Field = std::tuple_element_t<I, std::tuple<Fields...>>;
    using Wire = typename Field::Wire;
    const Field &field = std::get<I>(fields);
    if constexpr (Field::presence == FieldPresence::Required) {
        return typename Field::Value(Wire::read(reader));
    } else if constexpr (Field::presence == FieldPresence::Lenient) {
        if (reader.hasError())
            return field.defaultValue;
        // A reader of its own tries the element, so that a failure stays out of the message's reader.
        ArgReader probe(reader.args());
        probe.skip(int(reader.position()));
        typename Field::Value value = Wire::read(probe);
        reader.skip(Field::elementCount);
        return probe.hasError() ? field.defaultValue : value;
    } else {
        constexpr bool startsGroup = I == 0 || std::tuple_element_t < I == 0 ? 0 : I - 1,
                       std::tuple < Fields... >> ::presence != FieldPresence::OptionalWithNext;
        if constexpr (startsGroup) {
            // A group of several fields is all there or ignored; a lone field is there once anything of it is.
            if constexpr (Field::presence == FieldPresence::OptionalWithNext)
                groupPresent = reader.args().size() >= reader.position() + groupElementCount<Fields...>(I);
            else
                groupPresent = reader.hasNext();
        }
        if (!groupPresent) {
            reader.skip(Field::elementCount);
            return field.defaultValue;
        }
        return typename Field::Value(Wire::read(reader));
    }
}

template <typename Field, typename Class>
void addToText(ToStringBuilder &builder, const Class &message, const Field &field)
{
    using T = typename Field::Value;
    const T &value = message.*field.member;
    if constexpr (Field::style == FieldPrint::Hash) {
        if constexpr (std::is_same_v<T, QByteArray>)
            builder.add(QString::fromLatin1(Field::label.view()), sessionIdHashText(value));
    } else {
        addFieldText<Field::style, Field::label>(builder, value, WireText<typename Field::Wire>());
    }
}

template <typename Class, typename... Fields, std::size_t... I>
auto readFields([[maybe_unused]] ArgReader &reader, [[maybe_unused]] const std::tuple<Fields...> &fields,
                std::index_sequence<I...>)
{
    [[maybe_unused]] bool groupPresent = true;
    // Braced initialisation evaluates the reads left to right.
    return std::tuple<typename Fields::Value...>{readField<I>(reader, fields, groupPresent)...};
}

} // namespace message_fields_impl

// Reads the fields in order and builds the class.
template <typename Class, bool ErrorSlot, typename... Fields>
Class decodeMessage(const ArgList &args, const MessageFields<ErrorSlot, Fields...> &fields, const MessageSource &source)
{
    using namespace message_fields_impl;
    ArgReader reader(args);
    quint32 requestId = 0;
    ResponseError error;
    if constexpr (std::is_base_of_v<Request, Class> || std::is_base_of_v<Response, Class>)
        requestId = static_cast<quint32>(reader.readInt32());
    if constexpr (std::is_base_of_v<Response, Class> && ErrorSlot) {
        {
            const QByteArray errorBytes = reader.readByteArray();
            if (!reader.hasError())
                error = ResponseError::fromByteArray(errorBytes);
        }
    }
    auto values = readFields<Class>(reader, fields.fields, std::index_sequence_for<Fields...>());
    if (reader.hasError() && !fields.form.lenient) {
        logFailure(source, args, reader, fields.form.logReaderError);
        return Class();
    }
    if constexpr (std::is_base_of_v<Request, Class>) {
        return std::make_from_tuple<Class>(std::tuple_cat(std::make_tuple(requestId), std::move(values)));
    } else if constexpr (std::is_base_of_v<Response, Class> && ErrorSlot) {
        return std::make_from_tuple<Class>(
            std::tuple_cat(std::make_tuple(requestId, std::move(error)), std::move(values)));
    } else if constexpr (std::is_base_of_v<Response, Class>) {
        return std::make_from_tuple<Class>(std::tuple_cat(std::make_tuple(requestId), std::move(values)));
    } else if constexpr (sizeof...(Fields) == 0) {
        // An event without fields: its value constructor would be the null one, so it takes its null flag.
        return Class(false);
    } else {
        return std::make_from_tuple<Class>(std::move(values));
    }
}

template <typename Class, bool ErrorSlot, typename... Fields>
ArgList encodeMessage(const Class &message, const MessageFields<ErrorSlot, Fields...> &fields)
{
    ArgList args;
    if constexpr (std::is_base_of_v<Request, Class> || std::is_base_of_v<Response, Class>)
        args.appendInt32(static_cast<qint32>(message.requestId()));
    if constexpr (std::is_base_of_v<Response, Class> && ErrorSlot)
        args.appendByteArray(message.error().toByteArray());
    // Every field is written, the optional ones too.
    std::apply(
        [&](const auto &...field) { (std::decay_t<decltype(field)>::Wire::write(args, message.*field.member), ...); },
        fields.fields);
    return args;
}

// The builder with the common head of the class's text: the response base text, or the null flag and (for
// requests) the id. A hand-built text starts here and adds its own entries.
template <typename Class>
ToStringBuilder messageTextBuilder(const Class &message, const MessageForm &form = MessageForm())
{
    // Every class bears the name of its message type.
    const QString name = message.type().name();
    if constexpr (std::is_base_of_v<Response, Class>) {
        return ToStringBuilder(name, message.Response::toString());
    } else {
        if constexpr (std::is_base_of_v<Request, Class>) {
            if (form.requestBaseText)
                return ToStringBuilder(name, message.Request::toString());
        }
        ToStringBuilder builder(name);
        if (form.nullLabel)
            builder.addBool(QString::fromLatin1(form.nullLabel), message.isNull());
        if constexpr (std::is_base_of_v<Request, Class>) {
            if (form.requestIdLabel)
                builder.add(QString::fromLatin1(form.requestIdLabel), QString::number(message.requestId()));
        }
        return builder;
    }
}

// Adds the printed fields to a builder; for texts that print something besides the fields.
template <typename Class, bool ErrorSlot, typename... Fields>
void addMessageFields(ToStringBuilder &builder, const Class &message, const MessageFields<ErrorSlot, Fields...> &fields)
{
    std::apply([&](const auto &...field) { (message_fields_impl::addToText(builder, message, field), ...); },
               fields.fields);
}

template <typename Class, bool ErrorSlot, typename... Fields>
QString describeMessage(const Class &message, const MessageFields<ErrorSlot, Fields...> &fields)
{
    ToStringBuilder builder = messageTextBuilder(message, fields.form);
    addMessageFields(builder, message, fields);
    return builder.toString();
}

} // namespace client_server_protocol

// The three operations of a class whose wire fields say everything (in namespace client_server_protocol).
#define TESMAR_MESSAGE_CODEC(Class)                                                                                    \
    Class Class::fromArgs(const ArgList &args)                                                                         \
    {                                                                                                                  \
        return decodeMessage<Class>(args, wireFields(), TESMAR_MESSAGE_SOURCE);                                        \
    }                                                                                                                  \
    ArgList Class::toArgs() const                                                                                      \
    {                                                                                                                  \
        return encodeMessage(*this, wireFields());                                                                     \
    }                                                                                                                  \
    QString Class::toString() const                                                                                    \
    {                                                                                                                  \
        return describeMessage(*this, wireFields());                                                                   \
    }

// One entry's wire field: field<Style, Label[, Wire]>(&Self::m_name) with its presence.
#define TESMAR_FIELD_WIRE_(Type, name, init, print, ...)                                                               \
    ,                                                                                                                  \
        field<TESMAR_FIELD_PRINT_(print, name) TESMAR_FIELD_WIRE_ARG_(__VA_ARGS__)>(&Self::m_##name)                   \
            TESMAR_FIELD_PRESENCE_(__VA_ARGS__)
// The columns after the print tag: the presence, then the wire (which may hold commas).
#define TESMAR_FIELD_WIRE_ARG_(...) __VA_OPT__(TESMAR_FIELD_WIRE_ARG_I_(__VA_ARGS__))
#define TESMAR_FIELD_WIRE_ARG_I_(presence, ...) __VA_OPT__(, __VA_ARGS__)
#define TESMAR_FIELD_PRESENCE_(...) __VA_OPT__(TESMAR_FIELD_PRESENCE_I_(__VA_ARGS__))
#define TESMAR_FIELD_PRESENCE_I_(presence, ...) TESMAR_PRESENCE_##presence
#define TESMAR_PRESENCE_Required
#define TESMAR_PRESENCE_Optional(value) .optional(value)
#define TESMAR_PRESENCE_OptionalWithNext(value) .optionalWithNext(value)
#define TESMAR_PRESENCE_Lenient(value) .lenient(value)

// The check of a message's entry: its type has a wire, and its print tag fits its type.
#define TESMAR_MESSAGE_FIELD_CHECK_(Class, Type, name, init, print, ...)                                               \
    static_assert(::client_server_protocol::message_fields_impl::hasWireForm<                                          \
                      Type, ::client_server_protocol::FieldWire<Type TESMAR_FIELD_WIRE_ARG_(__VA_ARGS__)>>,            \
                  #Class "::" #name ": no wire for its type " #Type " (no MessageWire<" #Type ">); name one in its "   \
                         "entry");                                                                                     \
    static_assert(::client_server_protocol::message_fields_impl::messagePrintFits<                                     \
                      Type, ::client_server_protocol::FieldWire<Type TESMAR_FIELD_WIRE_ARG_(__VA_ARGS__)>,             \
                      TESMAR_FIELD_PRINT_(print, name)>(),                                                             \
                  #Class "::" #name ": its print tag does not fit its type " #Type);

// The source side of a class with a field list that writes fromArgs, toArgs or toString itself (a check after
// reading, a text of its own): only its wire fields, in list order, on which the hand-written operations build.
// The arguments after the class are messageFields' leading ones (WithoutErrorSlot(), a MessageForm), if any.
#define TESMAR_WIRE_FIELDS_FROM_LIST(Class, ...)                                                                       \
    auto Class::wireFields()                                                                                           \
    {                                                                                                                  \
        TESMAR_FOR_EACH_FIELD_(TESMAR_MESSAGE_FIELD_CHECK_, Class)                                                     \
        using Self [[maybe_unused]] = Class;                                                                           \
        auto fields =                                                                                                  \
            messageFields(TESMAR_DROP_LEADING_COMMA_(__VA_OPT__(, ) __VA_ARGS__ Class##_FIELDS(TESMAR_FIELD_WIRE_)));  \
        static_assert(decltype(fields)::optionalFieldsTrail(),                                                         \
                      #Class ": a required field follows an optional one, or a field that comes with the next ends "   \
                             "the list");                                                                              \
        return fields;                                                                                                 \
    }

// The source side of a class with a field list: its wire fields and the three operations built on them.
#define TESMAR_MESSAGE_CODEC_FROM_FIELDS(Class, ...)                                                                   \
    TESMAR_WIRE_FIELDS_FROM_LIST(Class __VA_OPT__(, ) __VA_ARGS__)                                                     \
    TESMAR_MESSAGE_CODEC(Class)

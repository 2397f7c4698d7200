#pragma once

// The shared machinery of the message classes: a class states each field once, and its members, accessors,
// constructors, fromArgs, toArgs and toString follow from that statement. The protocol-independent part (labels,
// print styles, the per-field class helpers) is value_fields.h of qtaux_core_base; this header adds the wire.
//
// The field list. A class's header defines, inside the class, the macro Class_FIELDS with one entry per field in
// wire order, and names its kind (TESMAR_REQUEST_FIELDS, TESMAR_RESPONSE_FIELDS,
// TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR, TESMAR_EVENT_FIELDS, from network_message_class.h); every line of the
// macro but its last ends with a backslash, left out here:
//
//   class SendNudgeRequest : public Request
//   {
//   #define SendNudgeRequest_FIELDS(F)
//       F(qint64, roomId, {}, "m_roomId")
//       /* Ascending, without repeats. */
//       F(FlatSet<qint64>, userIds, {}, "m_userIds")
//       TESMAR_REQUEST_FIELDS(SendNudgeRequest)
//   };
//
// An entry F(Type, name, {init}, label, Wire) gives the member m_name (initialised with {init}: {} for zero,
// false or the type's default, {-1} and the like otherwise), the accessor name() and the constructor parameter
// name; label and the optional Wire are the field's wire options (the arguments of field<> below). Numbers, flags
// and plain enumerations are taken and given by value, other types by const reference. The kind macro writes the
// null constructor Class(), the value constructor (requests Class(requestId, fields...), responses
// Class(requestId, error, fields...) or without the error Class(requestId, fields...), events Class(fields...);
// explicit when it takes one argument), the accessors, the declarations of the three operations and, private,
// wireFields() and the members. It ends in the private section; constructors or functions written by hand follow
// it after their own access label. The source then states only
//
//   TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendNudgeRequest)
//
// with messageFields' leading arguments (WithoutErrorSlot(), a MessageForm) after the class name where the class
// needs them. A type with a comma in it cannot stand in an entry: name it with an alias first.
//
// Every class has a field list. Its constants, enumerations, extra accessors and extra constructors stand beside
// the list; a class that writes fromArgs, toArgs or toString itself (a check after reading, a text of its own)
// states TESMAR_WIRE_FIELDS_FROM_LIST(Class) in its source and builds them on those wire fields. Only a class whose
// wire form has optional trailing fields lists its entries without wire options (F(qint64, roomId, {-1})) and
// writes wireFields() by hand, as follows, then TESMAR_MESSAGE_CODEC(Class).
//
// Such a class declares in its header, besides what its list gives,
//
//   static LoginRequest fromArgs(const ArgList &args);
//   ArgList toArgs() const override;
//   QString toString() const override;
//   private: static auto wireFields();
//
// and its source defines the fields in wire order, then lets the machinery write the three operations:
//
//   auto LoginRequest::wireFields()
//   {
//       return messageFields(field<"m_userName">(&LoginRequest::m_userName),
//                            field<"">(&LoginRequest::m_password), // travels, never printed
//                            whenAllPresent(field<"m_clientType.name()">(&LoginRequest::m_clientType)
//                                               .orElse(ClientType::Unknown),
//                                           field<"m_clientDeviceToken.length()">(&LoginRequest::m_clientDeviceToken)
//                                               .orElse(QString())));
//   }
//   TESMAR_MESSAGE_CODEC(LoginRequest)
//
// The wire form: requests start with the request id (Int32), responses with the request id and, unless the
// fields start with WithoutErrorSlot(), the error bytes (ByteArray); then the fields in order. fromArgs reads them
// in that order and builds the class with its value constructor: requests (id, fields...), responses with the
// error slot (id, error, fields...), responses without it (id, fields...), events and broadcasts (fields...).
// Any failed read logs the failure record (with the class's own source file as context) and gives the null
// object, built by the class's constructor without arguments. An event without fields has a constructor taking its
// null flag, since its value constructor would be that one.
//
// Trailing fields that older peers leave out: whenAllPresent(...) reads its group when the list holds all of it
// (else the defaults), whenPresent(...) when any element is left (a partial group fails), and whenReadable(f) reads
// one field leniently (absent, mistyped or refused gives the default without failing the message).
//
// How a field travels follows from its member's type (MessageWire<T>, message_wires.h), or from the wire type
// named as the field's second template argument. How it prints follows from its label:
//   ""                              not printed
//   "m_x.size()", ".length()", ".count()"   the number of bytes, characters or elements only
//   "m_x.name()"                    the enumeration's name
//   "m_x.toString()"                the value's own text, labelled "m_x"
//   "m_x.hash()"                    a user session id as the hexadecimal of its 16-byte hash
//   anything else                   the value: numbers in decimal, flags as true/false, texts as they are,
//                                   bytes in lowercase hexadecimal, id lists as {1,2,3}, enumerations by number

#include "arg_list.h"
#include "arg_reader.h"
#include "message_wires.h"
#include "request.h"
#include "response.h"
#include "to_string_builder.h"
#include "value_fields.h"

#include <QtGlobal>

#include <string_view>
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

template <typename Field, typename Class>
void addToText(ToStringBuilder &builder, const Class &message, const Field &field)
{
    using T = typename Field::Value;
    const T &value = message.*field.member;
    if constexpr (value_fields_impl::endsWith(Field::label.view(), ".hash()")) {
        static_assert(std::is_same_v<T, QByteArray>, "only a byte array is printed by its hash");
        builder.add(QString::fromLatin1(Field::label.view()), sessionIdHashText(value));
    } else {
        addFieldText<Field::label>(builder, value, WireText<typename Field::Wire>());
    }
}

} // namespace message_fields_impl

// One member on the wire: its member pointer, label and wire type.
template <typename ClassT, typename T, typename WireT, FieldLabel Label>
struct MessageField {
    using Class = ClassT;
    using Value = T;
    using Wire = WireT;
    static constexpr auto label = Label;
    static constexpr int elementCount = Wire::elementCount;

    T Class::*member;

    // The same field, taking this value when a peer leaves it out (inside whenAllPresent or whenPresent).
    struct Defaulted {
        using Field = MessageField;
        MessageField field;
        T defaultValue;
    };
    Defaulted orElse(T defaultValue) const { return Defaulted{*this, std::move(defaultValue)}; }
};

template <FieldLabel Label, typename Wire = void, typename Class, typename T>
constexpr auto field(T Class::*member)
{
    using W = std::conditional_t<std::is_void_v<Wire>, MessageWire<T>, Wire>;
    return MessageField<Class, T, W, Label>{member};
}

// Optional trailing fields that older peers leave out. whenAllPresent reads the group when the list holds every
// one of its elements and otherwise takes the defaults, ignoring a partial group; whenPresent reads the group
// when any element is left, so a partial group fails the message.
template <bool All, typename... Defaulted>
struct OptionalFields {
    std::tuple<Defaulted...> fields;
};

template <typename... Defaulted>
auto whenAllPresent(Defaulted... fields)
{
    return OptionalFields<true, Defaulted...>{std::tuple<Defaulted...>(std::move(fields)...)};
}

template <typename... Defaulted>
auto whenPresent(Defaulted... fields)
{
    return OptionalFields<false, Defaulted...>{std::tuple<Defaulted...>(std::move(fields)...)};
}

// A trailing field read leniently: when it is absent, of another type or refused by its wire, it takes its default
// and the message stays valid.
template <typename Defaulted>
struct LenientField {
    Defaulted defaulted;
};

template <typename Defaulted>
auto whenReadable(Defaulted field)
{
    return LenientField<Defaulted>{std::move(field)};
}

// Marks a response whose element 1 is its first field rather than the error; it keeps the empty error.
struct WithoutErrorSlot { };

template <bool ErrorSlot, typename... Items>
struct MessageFields {
    static constexpr bool errorSlot = ErrorSlot;
    MessageForm form;
    std::tuple<Items...> items;
};

template <typename... Items>
auto messageFields(MessageForm form, Items... items)
{
    return MessageFields<true, Items...>{form, std::tuple<Items...>(std::move(items)...)};
}

template <typename... Items>
auto messageFields(Items... items)
{
    return MessageFields<true, Items...>{MessageForm(), std::tuple<Items...>(std::move(items)...)};
}

template <typename... Items>
auto messageFields(WithoutErrorSlot, MessageForm form, Items... items)
{
    return MessageFields<false, Items...>{form, std::tuple<Items...>(std::move(items)...)};
}

template <typename... Items>
auto messageFields(WithoutErrorSlot, Items... items)
{
    return MessageFields<false, Items...>{MessageForm(), std::tuple<Items...>(std::move(items)...)};
}

namespace message_fields_impl {

template <typename Item>
struct ItemTraits {
    using Values = std::tuple<typename Item::Value>;
};

template <bool All, typename... Defaulted>
struct ItemTraits<OptionalFields<All, Defaulted...>> {
    using Values = std::tuple<typename Defaulted::Field::Value...>;
};

template <typename Defaulted>
struct ItemTraits<LenientField<Defaulted>> {
    using Values = std::tuple<typename Defaulted::Field::Value>;
};

template <typename Item>
typename ItemTraits<Item>::Values readItem(ArgReader &reader, const Item &)
{
    return std::tuple<typename Item::Value>(Item::Wire::read(reader));
}

template <bool All, typename... Defaulted>
auto readItem(ArgReader &reader, const OptionalFields<All, Defaulted...> &group)
{
    constexpr int elements = (0 + ... + Defaulted::Field::elementCount);
    const bool present = All ? reader.args().size() >= reader.position() + elements : reader.hasNext();
    if (!present)
        reader.skip(elements);
    return std::apply(
        [&](const auto &...defaulted) {
            // Braced initialisation evaluates the reads left to right.
            return std::tuple<typename Defaulted::Field::Value...>{
                (present ? Defaulted::Field::Wire::read(reader) : defaulted.defaultValue)...};
        },
        group.fields);
}

template <typename Defaulted>
auto readItem(ArgReader &reader, const LenientField<Defaulted> &lenient)
{
    using Field = typename Defaulted::Field;
    if (reader.hasError())
        return std::tuple<typename Field::Value>(lenient.defaulted.defaultValue);
    // A reader of its own tries the element, so that a failure stays out of the message's reader.
    ArgReader probe(reader.args());
    probe.skip(int(reader.position()));
    auto value = Field::Wire::read(probe);
    reader.skip(Field::elementCount);
    if (probe.hasError())
        return std::tuple<typename Field::Value>(lenient.defaulted.defaultValue);
    return std::tuple<typename Field::Value>(std::move(value));
}

template <typename Item, typename Class>
void writeItem(ArgList &args, const Class &message, const Item &field)
{
    Item::Wire::write(args, message.*field.member);
}

template <bool All, typename... Defaulted, typename Class>
void writeItem(ArgList &args, const Class &message, const OptionalFields<All, Defaulted...> &group)
{
    std::apply([&](const auto &...defaulted) { (writeItem(args, message, defaulted.field), ...); }, group.fields);
}

template <typename Defaulted, typename Class>
void writeItem(ArgList &args, const Class &message, const LenientField<Defaulted> &lenient)
{
    writeItem(args, message, lenient.defaulted.field);
}

template <typename Item, typename Class>
void describeItem(ToStringBuilder &builder, const Class &message, const Item &field)
{
    addToText(builder, message, field);
}

template <bool All, typename... Defaulted, typename Class>
void describeItem(ToStringBuilder &builder, const Class &message, const OptionalFields<All, Defaulted...> &group)
{
    std::apply([&](const auto &...defaulted) { (addToText(builder, message, defaulted.field), ...); }, group.fields);
}

template <typename Defaulted, typename Class>
void describeItem(ToStringBuilder &builder, const Class &message, const LenientField<Defaulted> &lenient)
{
    addToText(builder, message, lenient.defaulted.field);
}

} // namespace message_fields_impl

// Reads the fields in order (braced initialisation keeps the reads in order) and builds the class.
template <typename Class, bool ErrorSlot, typename... Items>
Class decodeMessage(const ArgList &args, const MessageFields<ErrorSlot, Items...> &fields, const MessageSource &source)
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
    auto values = std::apply([](auto &&...groups) { return std::tuple_cat(std::move(groups)...); },
                             std::apply(
                                 [&](const auto &...items) {
                                     // Braced initialisation evaluates the reads left to right.
                                     return std::tuple<typename ItemTraits<std::decay_t<decltype(items)>>::Values...>{
                                         readItem(reader, items)...};
                                 },
                                 fields.items));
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
    } else if constexpr (std::tuple_size_v<decltype(values)> == 0) {
        // An event without fields: its value constructor would be the null one, so it takes its null flag.
        return Class(false);
    } else {
        return std::make_from_tuple<Class>(std::move(values));
    }
}

template <typename Class, bool ErrorSlot, typename... Items>
ArgList encodeMessage(const Class &message, const MessageFields<ErrorSlot, Items...> &fields)
{
    using namespace message_fields_impl;
    ArgList args;
    if constexpr (std::is_base_of_v<Request, Class> || std::is_base_of_v<Response, Class>)
        args.appendInt32(static_cast<qint32>(message.requestId()));
    if constexpr (std::is_base_of_v<Response, Class> && ErrorSlot)
        args.appendByteArray(message.error().toByteArray());
    std::apply([&](const auto &...items) { (writeItem(args, message, items), ...); }, fields.items);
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
template <typename Class, bool ErrorSlot, typename... Items>
void addMessageFields(ToStringBuilder &builder, const Class &message, const MessageFields<ErrorSlot, Items...> &fields)
{
    std::apply([&](const auto &...items) { (message_fields_impl::describeItem(builder, message, items), ...); },
               fields.items);
}

template <typename Class, bool ErrorSlot, typename... Items>
QString describeMessage(const Class &message, const MessageFields<ErrorSlot, Items...> &fields)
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

// The source side of a class with a field list: its wire fields in list order, and the three operations. The
// arguments after the class are messageFields' leading ones (WithoutErrorSlot(), a MessageForm), if any.
#define TESMAR_FIELD_WIRE_(Type, name, init, ...) , field<__VA_ARGS__>(&Self::m_##name)
// The source side of a class with a field list that writes fromArgs, toArgs or toString itself (a check after
// reading, a text of its own): only its wire fields, in list order, on which the hand-written operations build.
#define TESMAR_WIRE_FIELDS_FROM_LIST(Class, ...)                                                                       \
    auto Class::wireFields()                                                                                           \
    {                                                                                                                  \
        using Self [[maybe_unused]] = Class;                                                                           \
        return messageFields(                                                                                          \
            TESMAR_DROP_LEADING_COMMA_(__VA_OPT__(, ) __VA_ARGS__ Class##_FIELDS(TESMAR_FIELD_WIRE_)));                \
    }

// The source side of a class with a field list: its wire fields and the three operations built on them.
#define TESMAR_MESSAGE_CODEC_FROM_FIELDS(Class, ...)                                                                   \
    TESMAR_WIRE_FIELDS_FROM_LIST(Class __VA_OPT__(, ) __VA_ARGS__)                                                     \
    TESMAR_MESSAGE_CODEC(Class)


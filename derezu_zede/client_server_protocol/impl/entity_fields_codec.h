#pragma once

// The byte form of an entity from its field list: an ArgList of the listed fields in list order, the null entity
// as empty bytes. A serializer's source states, at file scope,
//
//   TESMAR_ENTITY_FIELDS_CODEC(Room)
//
// and its operations are then writeEntity(room), readEntity(bytes, &room) and entityByteSize(room).
//
// A field travels by its type (EntityWire): numbers and flags as the element of their width, texts as String,
// bytes as ByteArray, enumeration value classes as their number in the width they are stored with, property
// records as a ByteArray of their own toByteArray. A field whose bytes its type does not decide gets a wire of
// its own by specialising EntityFieldWire for its entity and name before the codec is stated.
//
// Reading takes every element first and converts (enumeration numbers, property bytes) only once all of them
// were read, so a short or mistyped list fails with the reader's error text alone, not also with a complaint
// about an enumeration number that the broken list happened to hold.
//
// Private to this library (impl/): the entities' byte forms are reached through their serializers.

#include "arg_list.h"
#include "arg_reader.h"
#include "message_wires.h"
#include "value_fields.h"

#include <QByteArray>
#include <QDebug>

#include <tuple>
#include <type_traits>
#include <utility>

namespace client_server_protocol_impl {

// What elementSize gives: the exact bytes of an element, or what to reserve for it before writing. A text is
// reserved by its UTF-16 length, exact for ASCII; counting its UTF-8 bytes would cost a pass over the text, while
// a text that encodes longer only makes the buffer grow once.
enum class EntitySize { Exact, Reserve };

// How one field type travels: sent(value) is what goes on the wire (a reference where nothing needs computing),
// elementSize(sent, kind) the bytes it takes, write(args, sent) appends it, read(reader) takes the raw element and
// value(raw) turns it into the field.
template <typename T, typename Enable = void>
struct EntityWire {
    using Sent = ValueFieldParam<T>;
    using Raw = T;
    static Sent sent(ValueFieldParam<T> value) { return value; }
    static qsizetype elementSize(ValueFieldParam<T> value, EntitySize kind)
    {
        if constexpr (std::is_same_v<T, QString>)
            return kind == EntitySize::Exact ? ArgList::stringElementSize(value) : 5 + value.size();
        else if constexpr (std::is_same_v<T, QByteArray>)
            return ArgList::byteArrayElementSize(value.size());
        else if constexpr (std::is_arithmetic_v<T>)
            return 1 + qsizetype(sizeof(T)); // the tag, then the little-endian number
        else
            static_assert(!sizeof(T), "no entity wire for this type: name one with EntityFieldWire");
    }
    static void write(ArgList &args, ValueFieldParam<T> value)
    {
        client_server_protocol::MessageWire<T>::write(args, value);
    }
    static Raw read(ArgReader &reader) { return client_server_protocol::MessageWire<T>::read(reader); }
    static T &&value(Raw &&raw) { return std::move(raw); }
};

// An enumeration value class: its number in the stored width. A number outside its table logs and reads as the
// catch-all (fromInt), as stored entities always have; it does not fail the entity.
template <typename E>
struct EntityWire<E, std::enable_if_t<std::is_class_v<E> && std::is_same_v<decltype(E::isKnown(0)), bool>>>
    : EntityWire<std::underlying_type_t<typename E::Value>> {
    using Storage = std::underlying_type_t<typename E::Value>;
    static Storage sent(const E &value) { return static_cast<Storage>(value.toInt()); }
    static E value(Storage raw) { return E::fromInt(raw); }
};

// A property record: a ByteArray of its toByteArray, read back by its fromByteArray (which copes with any bytes).
template <typename T>
struct EntityWire<T, std::enable_if_t<std::is_same_v<decltype(T::fromByteArray(QByteArray())), T>>>
    : EntityWire<QByteArray> {
    using Sent = QByteArray;
    static QByteArray sent(const T &value) { return value.toByteArray(); }
    static T value(QByteArray &&raw) { return T::fromByteArray(raw); }
};

// The wire of the field name of Entity; specialised where the field's type does not decide its bytes.
template <typename Entity, typename T, FieldLabel Name>
struct EntityFieldWire {
    using Wire = EntityWire<T>;
};

// Filled in for each entity by TESMAR_ENTITY_FIELDS_CODEC: Codec, its fields' wires, and values(entity), the
// fields as the accessors give them (references to the members where they are not numbers).
template <typename Entity>
struct EntityFields;

template <typename Entity, typename... Wires>
class EntityFieldsCodec
{
    using Indexes = std::index_sequence_for<Wires...>;

public:
    static QByteArray write(const Entity &entity)
    {
        if (entity.isNull())
            return QByteArray();
        return write(sentValues(entity, Indexes()), Indexes());
    }

    // Appends the fields to args, nothing for the null entity.
    static void appendFields(ArgList &args, const Entity &entity)
    {
        if (!entity.isNull())
            appendFields(args, sentValues(entity, Indexes()), Indexes());
    }

    static qsizetype byteSize(const Entity &entity)
    {
        if (entity.isNull())
            return 0;
        return byteSize(sentValues(entity, Indexes()), EntitySize::Exact, Indexes());
    }

    static bool read(const QByteArray &bytes, Entity *entity)
    {
        if (bytes.isEmpty()) {
            *entity = Entity();
            return true;
        }
        return read(bytes, entity, Indexes());
    }

private:
    using SentValues = std::tuple<typename Wires::Sent...>;

    template <std::size_t... I>
    static SentValues sentValues(const Entity &entity, std::index_sequence<I...>)
    {
        const auto values = EntityFields<Entity>::values(entity);
        return SentValues(Wires::sent(std::get<I>(values))...);
    }

    template <std::size_t... I>
    static qsizetype byteSize(const SentValues &sent, EntitySize kind, std::index_sequence<I...>)
    {
        return (qsizetype(0) + ... + Wires::elementSize(std::get<I>(sent), kind));
    }

    template <std::size_t... I>
    static QByteArray write(const SentValues &sent, std::index_sequence<I...> indexes)
    {
        ArgList args;
        appendFields(args, sent, indexes);
        return args.toByteArray();
    }

    template <std::size_t... I>
    static void appendFields(ArgList &args, const SentValues &sent, std::index_sequence<I...> indexes)
    {
        // One allocation where the texts are ASCII; a longer encoded text grows the buffer once more.
        args.reserve(byteSize(sent, EntitySize::Reserve, indexes), qsizetype(sizeof...(Wires)));
        (Wires::write(args, std::get<I>(sent)), ...);
    }

    template <std::size_t... I>
    static bool read(const QByteArray &bytes, Entity *entity, std::index_sequence<I...>)
    {
        ArgReader reader(bytes);
        // Braced initialisation reads the elements left to right.
        std::tuple<typename Wires::Raw...> raw{Wires::read(reader)...};
        if (reader.hasError()) {
            qCritical().noquote() << reader.errorText();
            return false;
        }
        *entity = Entity(Wires::value(std::move(std::get<I>(raw)))...);
        return true;
    }
};

// Empty bytes for the null entity, else the fields in list order.
template <typename Entity>
QByteArray writeEntity(const Entity &entity)
{
    return EntityFields<Entity>::Codec::write(entity);
}

// A list of entities: one ByteArray element per entity holding its writeEntity bytes, each written in place.
template <typename Entity, typename Entities>
QByteArray writeEntityList(const Entities &entities)
{
    ArgList args;
    for (const Entity &entity : entities)
        args.appendByteArrayOfList([&](ArgList &list) { EntityFields<Entity>::Codec::appendFields(list, entity); });
    return args.toByteArray();
}

// The size of writeEntity's bytes, computing no more than the property records' bytes.
template <typename Entity>
qsizetype entityByteSize(const Entity &entity)
{
    return EntityFields<Entity>::Codec::byteSize(entity);
}

// Empty bytes give the null entity; bytes that do not hold the fields log the reader's error text, return false
// and leave *entity as it was.
template <typename Entity>
bool readEntity(const QByteArray &bytes, Entity *entity)
{
    return EntityFields<Entity>::Codec::read(bytes, entity);
}

} // namespace client_server_protocol_impl

#define TESMAR_ENTITY_FIELD_WIRE_(Type, name, init, ...)                                                               \
    , typename ::client_server_protocol_impl::EntityFieldWire<Self, Type, #name>::Wire
#define TESMAR_ENTITY_FIELD_TYPE_(Type, name, init, ...) , ::ValueFieldParam<Type>
#define TESMAR_ENTITY_FIELD_VALUE_(Type, name, init, ...) , entity.name()

// At file scope, after any EntityFieldWire of the entity: the codec of Class from Class_FIELDS.
#define TESMAR_ENTITY_FIELDS_CODEC(Class)                                                                              \
    template <>                                                                                                        \
    struct client_server_protocol_impl::EntityFields<Class> {                                                          \
        using Self = Class;                                                                                            \
        using Codec = EntityFieldsCodec<Class Class##_FIELDS(TESMAR_ENTITY_FIELD_WIRE_)>;                              \
        static auto values(const Class &entity)                                                                        \
        {                                                                                                              \
            return std::tuple<TESMAR_DROP_LEADING_COMMA_(Class##_FIELDS(TESMAR_ENTITY_FIELD_TYPE_))>(                  \
                TESMAR_DROP_LEADING_COMMA_(Class##_FIELDS(TESMAR_ENTITY_FIELD_VALUE_)));                               \
        }                                                                                                              \
    };

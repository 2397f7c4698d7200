#pragma once

// Property records (the PROPERTIES blobs of users, rooms, memberships, messages and attachments) from a field list.
// A record's class defines, inside its body,
//
//   #define RoomProperties_FIELDS(F)
//       F(RoomPermissions, specificRoomPermissions, {}, Text, SpecificRoomPermissionsKey, setSpecificRoomPermissions)
//       F(bool, canUserSelfRemoveFromThisRoom, {true}, Value, CanUserSelfRemoveFromThisRoomKey,
//         setCanUserSelfRemoveFromThisRoom)
//       TESMAR_PROPERTY_RECORD_FIELDS(RoomProperties)
//
// (every line of the macro but its last ends with a backslash) with one entry per key in ascending key order:
// F(Type, name, {init}, Print, Key, setter[, Wire]). {init} is the value of the default record and the fallback of
// a key that is missing or of another type; Print is a print tag of value_fields.h; Key the record's key number
// (an Int16, declared before the class's source states the codec); setter the name of the setter (the
// preprocessor cannot spell it from the name); Wire how the value is stored, by default PropertyWire<Type>. The
// kind gives the default constructor, the accessors and setters, equality, and declares toByteArray,
// fromByteArray and toString; the source states TESMAR_PROPERTY_RECORD_CODEC(Class) after its keys and wires.
//
// The byte form is an ArgMap: (Int16 key, ByteArray holding the one-element ArgList of the value) pairs, every key
// written. fromByteArray never fails: bytes that are no ArgMap give the default record, a missing key or one of
// another type its fallback.

#include "arg_list.h"
#include "arg_map.h"
#include "flat_set.h"
#include "property_record_writer.h"
#include "to_string_builder.h"
#include "value_fields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <type_traits>
#include <utility>

// How a value is stored under its key: sent(value) is what the writer takes (computed once, so that its size can be
// reserved), payload(sent) the bytes it adds beyond the pair's framing, write(writer, key, sent) the pair, and
// read(map, key, fallback) the value back. text(value) is the debug text of a value printed by Value.
template <typename T, typename Enable = void>
struct PropertyWire;

// Values the writer and ArgMap take as they are; payload is the bytes a value adds beyond its pair's framing.
#define TESMAR_DIRECT_PROPERTY_WIRE_(T, Name, name, payloadOf)                                                         \
    template <>                                                                                                        \
    struct PropertyWire<T> {                                                                                           \
        static const T &sent(const T &value) { return value; }                                                         \
        static qsizetype payload([[maybe_unused]] const T &value) { return payloadOf; }                                \
        static void write(PropertyRecordWriter &writer, qint16 key, const T &value)                                    \
        {                                                                                                              \
            writer.write##Name(key, value);                                                                            \
        }                                                                                                              \
        static T read(const ArgMap &map, qint16 key, const T &fallback) { return map.name##Value(key, fallback); }     \
    };
// The characters of all the list's strings, counted without joining them into a string of their own.
inline qsizetype charactersIn(const QStringList &strings)
{
    qsizetype characters = 0;
    for (const QString &string : strings)
        characters += string.size();
    return characters;
}
TESMAR_DIRECT_PROPERTY_WIRE_(bool, Bool, bool, 0)
TESMAR_DIRECT_PROPERTY_WIRE_(qint8, Int8, int8, 0)
TESMAR_DIRECT_PROPERTY_WIRE_(qint32, Int32, int32, 0)
TESMAR_DIRECT_PROPERTY_WIRE_(qint64, Int64, int64, 0)
TESMAR_DIRECT_PROPERTY_WIRE_(QString, String, string, value.size())
TESMAR_DIRECT_PROPERTY_WIRE_(QStringList, StringList, stringList, 8 * value.size() + charactersIn(value))
TESMAR_DIRECT_PROPERTY_WIRE_(QByteArray, ByteArray, byteArray, value.size())
#undef TESMAR_DIRECT_PROPERTY_WIRE_

// A set of ids is stored as its ascending Int64List.
template <>
struct PropertyWire<FlatSet<qint64>> {
    static const QList<qint64> &sent(const FlatSet<qint64> &value) { return value.values(); }
    static qsizetype payload(const QList<qint64> &values) { return 8 * values.size(); }
    static void write(PropertyRecordWriter &writer, qint16 key, const QList<qint64> &values)
    {
        writer.writeInt64List(key, values);
    }
    static FlatSet<qint64> read(const ArgMap &map, qint16 key, const FlatSet<qint64> &fallback)
    {
        return FlatSet<qint64>(map.int64ListValue(key, fallback.values()));
    }
};

// An enumeration value class is stored as its number in the width it is stored with; a number outside its table
// reads as its catch-all (fromInt), as stored records always have.
template <typename E>
struct PropertyWire<E, std::enable_if_t<std::is_class_v<E> && std::is_same_v<decltype(E::isKnown(0)), bool>>> {
    using Storage = std::underlying_type_t<typename E::Value>;
    static Storage sent(const E &value) { return static_cast<Storage>(value.toInt()); }
    static qsizetype payload(Storage) { return 0; }
    static void write(PropertyRecordWriter &writer, qint16 key, Storage number)
    {
        PropertyWire<Storage>::write(writer, key, number);
    }
    static E read(const ArgMap &map, qint16 key, const E &fallback)
    {
        return E::fromInt(PropertyWire<Storage>::read(map, key, static_cast<Storage>(fallback.toInt())));
    }
};

// A record of its own (a permission set, a duration, the reactions) is stored as a ByteArray of its toByteArray and
// read back by its fromByteArray, which copes with any bytes; a missing key gives what fromByteArray makes of none.
template <typename T>
struct PropertyWire<
    T,
    std::enable_if_t<std::is_same_v<decltype(std::declval<const T &>().toByteArray()),
                                    QByteArray> && std::is_same_v<decltype(T::fromByteArray(QByteArray())), T>>> {
    static QByteArray sent(const T &value) { return value.toByteArray(); }
    static qsizetype payload(const QByteArray &bytes) { return bytes.size(); }
    static void write(PropertyRecordWriter &writer, qint16 key, const QByteArray &bytes)
    {
        writer.writeByteArray(key, bytes);
    }
    static T read(const ArgMap &map, qint16 key, const T &) { return T::fromByteArray(map.byteArrayValue(key, {})); }
    static QString text(const T &value) { return value.toString(); }
};

namespace property_record_fields_impl {

// Whether Wire stores a T.
template <typename T, typename Wire>
constexpr bool hasPropertyWire = requires(PropertyRecordWriter &writer, const ArgMap &map, const T &value)
{
    Wire::write(writer, qint16(0), Wire::sent(value));
    {
        Wire::read(map, qint16(0), value)
        } -> std::convertible_to<T>;
};

// The text of a value printed by Value: the wire's, else the plain one of value_fields.h.
template <typename Wire>
struct PropertyText {
    template <typename T>
    QString operator()(const T &value) const
    {
        if constexpr (requires { Wire::text(value); })
            return Wire::text(value);
        else
            return fieldValueText(value);
    }
};

template <typename T, typename Wire, FieldPrint Style, FieldLabel Label>
constexpr bool propertyPrintFits()
{
    if constexpr (Style == FieldPrint::Value)
        return requires(const T &value)
        {
            Wire::text(value);
        }
    || hasFieldValueText<T>;
    else return Style != FieldPrint::Hash && fieldPrintFits<T, Style>();
}

// The framing of one pair at most: the Int16 key element, the ByteArray element around the value's list, the
// list's own head and the value element's head.
constexpr qsizetype PairFraming = 22;

} // namespace property_record_fields_impl

namespace property_record_fields_impl {

// Stands in for a wire the type does not have, so that the field's check is the only message the build gives.
template <typename T>
struct MissingPropertyWire {
    static qint8 sent(const T &) { return 0; }
    static qsizetype payload(qint8) { return 0; }
    static void write(PropertyRecordWriter &, qint16, qint8) { }
    static T read(const ArgMap &, qint16, const T &fallback) { return fallback; }
    // So that the usual print tag does not add a second, false message that it does not fit.
    static QString text(const T &) { return QString(); }
};

} // namespace property_record_fields_impl

// The wire of an entry: the one it names, else its type's.
template <typename T, typename Wire = PropertyWire<T>>
using PropertyFieldWire = std::conditional_t<property_record_fields_impl::hasPropertyWire<T, Wire>, Wire,
                                             property_record_fields_impl::MissingPropertyWire<T>>;
template <typename T, typename Wire = PropertyWire<T>>
using NamedPropertyWire = Wire;

// The class side: default record, accessors, setters, equality and the three operations' declarations; it ends in
// the private section with the members.
#define TESMAR_PROPERTY_SETTER_(Type, name, init, print, key, setter, ...)                                             \
    void setter(::ValueFieldParam<Type> value)                                                                         \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
    }
// clang-format off
#define TESMAR_PROPERTY_RECORD_FIELDS(Class)                                                                           \
public:                                                                                                                \
    Class() = default;                                                                                                 \
    Class##_FIELDS(TESMAR_FIELD_ACCESSOR_)                                                                             \
    Class##_FIELDS(TESMAR_PROPERTY_SETTER_)                                                                            \
                                                                                                                       \
    QByteArray toByteArray() const;                                                                                    \
    static Class fromByteArray(const QByteArray &bytes);                                                               \
    QString toString() const;                                                                                          \
                                                                                                                       \
    friend bool operator==(const Class &, const Class &) = default;                                                    \
                                                                                                                       \
private:                                                                                                               \
    Class##_FIELDS(TESMAR_FIELD_MEMBER_)
// clang-format on

// The source side, per entry.
#define TESMAR_PROPERTY_WIRE_(Type, ...) ::PropertyFieldWire<Type TESMAR_PROPERTY_WIRE_ARG_(__VA_ARGS__)>
#define TESMAR_PROPERTY_WIRE_ARG_(name, init, print, key, setter, ...) __VA_OPT__(, __VA_ARGS__)
#define TESMAR_PROPERTY_SENT_(Type, name, ...)                                                                         \
    const auto &sent_##name = TESMAR_PROPERTY_WIRE_(Type, name, __VA_ARGS__)::sent(m_##name);                          \
    expectedBytes += ::property_record_fields_impl::PairFraming                                                        \
        + TESMAR_PROPERTY_WIRE_(Type, name, __VA_ARGS__)::payload(sent_##name);
#define TESMAR_PROPERTY_WRITE_(Type, name, init, print, key, ...)                                                      \
    TESMAR_PROPERTY_WIRE_(Type, name, init, print, key, __VA_ARGS__)::write(writer, key, sent_##name);
#define TESMAR_PROPERTY_READ_(Type, name, init, print, key, ...)                                                       \
    record.m_##name = TESMAR_PROPERTY_WIRE_(Type, name, init, print, key, __VA_ARGS__)::read(map, key, record.m_##name);
#define TESMAR_PROPERTY_TEXT_(Type, name, init, print, ...)                                                            \
    ::addFieldText<TESMAR_FIELD_PRINT_(print, name)>(                                                                  \
        builder, m_##name,                                                                                             \
        ::property_record_fields_impl::PropertyText<TESMAR_PROPERTY_WIRE_(Type, name, init, print, __VA_ARGS__)>());
#define TESMAR_PROPERTY_FIELD_CHECK_(Class, Type, name, init, print, ...)                                              \
    static_assert(::property_record_fields_impl::hasPropertyWire<                                                      \
                      Type, ::NamedPropertyWire<Type TESMAR_PROPERTY_WIRE_ARG_(name, init, print, __VA_ARGS__)>>,      \
                  #Class "::" #name ": no wire for its type " #Type " (no PropertyWire<" #Type ">); name one in its "  \
                         "entry");                                                                                     \
    static_assert(                                                                                                     \
        ::property_record_fields_impl::propertyPrintFits<                                                              \
            Type, TESMAR_PROPERTY_WIRE_(Type, name, init, print, __VA_ARGS__), TESMAR_FIELD_PRINT_(print, name)>(),    \
        #Class "::" #name ": its print tag does not fit its type " #Type);

// At file scope of the record's source, after its keys and wires: toByteArray, fromByteArray and toString.
#define TESMAR_PROPERTY_RECORD_CODEC(Class)                                                                            \
    QByteArray Class::toByteArray() const                                                                              \
    {                                                                                                                  \
        TESMAR_FOR_EACH_FIELD_(TESMAR_PROPERTY_FIELD_CHECK_, Class)                                                    \
        /* Each value is computed once; the sizes of all of them reserve the record in one allocation. */              \
        qsizetype expectedBytes = 16;                                                                                  \
        Class##_FIELDS(TESMAR_PROPERTY_SENT_)                                                                          \
            PropertyRecordWriter writer(0 Class##_FIELDS(TESMAR_FIELD_COUNT_), expectedBytes);                         \
        Class##_FIELDS(TESMAR_PROPERTY_WRITE_) return writer.toByteArray();                                            \
    }                                                                                                                  \
    Class Class::fromByteArray(const QByteArray &bytes)                                                                \
    {                                                                                                                  \
        Class record;                                                                                                  \
        ArgMap map;                                                                                                    \
        if (!ArgMap::fromByteArray(bytes, &map))                                                                       \
            return record;                                                                                             \
        Class##_FIELDS(TESMAR_PROPERTY_READ_) return record;                                                           \
    }                                                                                                                  \
    QString Class::toString() const                                                                                    \
    {                                                                                                                  \
        ToStringBuilder builder(QStringLiteral(#Class));                                                               \
        Class##_FIELDS(TESMAR_PROPERTY_TEXT_) return builder.toString();                                               \
    }

#pragma once

// Value types that state each field once. A class defines, inside its body, the macro Class_FIELDS with one entry
// per field,
//
//   F(Type, name, {init}, "label")
//
// (further arguments after the label are the owner's own, for example a message's wire type, and are ignored
// here), and a kind macro of its own library expands the list into what the class would otherwise write five
// times: the member m_name initialised with {init} ({} for zero, false or the type's default), the accessor
// name(), the value constructor's parameter name and its initialiser, and the field's entry in the debug text.
// Numbers, flags and plain enumerations are taken and given by value, other types by const reference. A type with
// a comma in it cannot stand in an entry: name it with an alias first.
//
// Generic kind for a value type with a null flag (the entities): in the class TESMAR_VALUE_FIELDS(Class), in its
// source TESMAR_VALUE_TO_STRING_FROM_FIELDS(Class). The building blocks (TESMAR_VALUE_CONSTRUCTOR_, the
// TESMAR_FIELD_*_ helpers, addFieldText) serve kinds whose base or text differ (engine events, messages).
//
// How a field prints follows from its label:
//   ""                                      not printed
//   "m_x.size()", ".length()", ".count()"   the number of bytes, characters or elements only
//   "m_x.name()"                            the enumeration's name
//   "m_x.toString()"                        the value's own text, labelled "m_x"
//   anything else                           the value: numbers in decimal, flags as true/false, texts as they
//                                           are, bytes in lowercase hexadecimal, id lists and sets as {1,2,3}

#include "flat_set.h"
#include "to_string_builder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <string_view>
#include <type_traits>

// How a listed field is taken by the value constructor and given by its accessor.
template <typename T>
using ValueFieldParam = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

// A label known at compile time, so that its print style is chosen (and checked against the type) there.
template <std::size_t N>
struct FieldLabel {
    constexpr FieldLabel(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = text[i];
    }
    constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
    char chars[N] = {};
};

namespace value_fields_impl {

constexpr bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

enum class PrintStyle { None, Count, Name, Text, Value };

constexpr PrintStyle printStyle(std::string_view label)
{
    if (label.empty())
        return PrintStyle::None;
    if (endsWith(label, ".size()") || endsWith(label, ".length()") || endsWith(label, ".count()"))
        return PrintStyle::Count;
    if (endsWith(label, ".name()"))
        return PrintStyle::Name;
    if (endsWith(label, ".toString()"))
        return PrintStyle::Text;
    return PrintStyle::Value;
}

template <typename T>
qsizetype countOf(const T &value)
{
    if constexpr (requires { value.size(); })
        return value.size();
    else
        return value.count();
}

} // namespace value_fields_impl

// The text of a value printed under a plain label.
template <typename T>
QString fieldValueText(const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return QString::fromLatin1(value.toHex());
    else if constexpr (std::is_same_v<T, QList<qint64>>)
        return ToStringBuilder::int64ListText(value);
    else if constexpr (std::is_same_v<T, FlatSet<qint64>>)
        return ToStringBuilder::int64ListText(value.values());
    else
        static_assert(!sizeof(T), "no plain text for this type: print it by .toString(), .name() or a count");
}

// Adds one field to a text by its label's style; valueText(value) gives the text of the plain style.
template <FieldLabel Label, typename T, typename ValueText>
void addFieldText(ToStringBuilder &builder, const T &value, const ValueText &valueText)
{
    using namespace value_fields_impl;
    constexpr PrintStyle style = printStyle(Label.view());
    if constexpr (style != PrintStyle::None) {
        const QString label = QString::fromLatin1(Label.view());
        if constexpr (style == PrintStyle::Count)
            builder.add(label, QString::number(countOf(value)));
        else if constexpr (style == PrintStyle::Name)
            builder.add(label, value.name());
        else if constexpr (style == PrintStyle::Text)
            builder.add(label, value.toString());
        else
            builder.add(label, valueText(value));
    }
}

template <FieldLabel Label, typename T>
void addFieldText(ToStringBuilder &builder, const T &value)
{
    addFieldText<Label>(builder, value, [](const auto &v) { return fieldValueText(v); });
}

// The class side of a field list: these helpers are called once per field, as F(Type, name, {init}, label...).
#define TESMAR_FIELD_PARAM_(Type, name, init, ...) , ::ValueFieldParam<Type> name
#define TESMAR_FIELD_INIT_(Type, name, init, ...) , m_##name(name)
#define TESMAR_FIELD_ACCESSOR_(Type, name, init, ...)                                                                  \
    ::ValueFieldParam<Type> name() const                                                                               \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }
#define TESMAR_FIELD_MEMBER_(Type, name, init, ...) Type m_##name init;
#define TESMAR_FIELD_COUNT_(...) +1
#define TESMAR_FIELD_TEXT_(Type, name, init, label, ...) ::addFieldText<label>(builder, m_##name);
#define TESMAR_UNPAREN_(...) __VA_ARGS__
#define TESMAR_DROP_FIRST_(first, ...) __VA_ARGS__
// The list helpers above lead with a comma; this drops the first one where nothing comes before the list.
#define TESMAR_DROP_LEADING_COMMA_(...) TESMAR_DROP_FIRST_(__VA_ARGS__)

// The value constructor Class(head..., fields...), initialising its base (or a first member) with baseInit, then
// the fields; explicit when it takes one argument (the field count equals oneFieldCount). head is a parenthesised
// list of leading parameters, each after a comma: (, qint32 requestId), or () for none.
#define TESMAR_FIELD_CONSTRUCTOR_(Class, head, baseInit, oneFieldCount)                                                \
    explicit(0 Class##_FIELDS(TESMAR_FIELD_COUNT_) == oneFieldCount)                                                   \
        Class(TESMAR_DROP_LEADING_COMMA_(TESMAR_UNPAREN_ head Class##_FIELDS(TESMAR_FIELD_PARAM_)))                    \
        : baseInit Class##_FIELDS(TESMAR_FIELD_INIT_)                                                                  \
    {                                                                                                                  \
    }

// The value constructor Class(fields...) of a list with at least one field.
#define TESMAR_VALUE_CONSTRUCTOR_(Class, baseInit) TESMAR_FIELD_CONSTRUCTOR_(Class, (), baseInit, 1)

// The text statements of a toString body: the fields of the list, in order, added to the ToStringBuilder named
// builder.
#define TESMAR_FIELDS_TEXT_(Class) Class##_FIELDS(TESMAR_FIELD_TEXT_)

// A value type with a null flag: Class() is the null value, Class(fields...) a value; isNull(), the accessors and
// the declaration of toString(). It ends in the private section with the members.
// clang-format off
#define TESMAR_VALUE_FIELDS(Class)                                                                                     \
public:                                                                                                                \
    Class() = default;                                                                                                 \
    TESMAR_VALUE_CONSTRUCTOR_(Class, m_isNull(false))                                                                  \
    bool isNull() const                                                                                                \
    {                                                                                                                  \
        return m_isNull;                                                                                               \
    }                                                                                                                  \
    Class##_FIELDS(TESMAR_FIELD_ACCESSOR_)                                                                             \
                                                                                                                       \
    QString toString() const;                                                                                          \
                                                                                                                       \
private:                                                                                                               \
    bool m_isNull = true;                                                                                              \
    Class##_FIELDS(TESMAR_FIELD_MEMBER_)
// clang-format on

// The source side: Class[Null] for the null value, else Class[field=value, ...] by the labels.
#define TESMAR_VALUE_TO_STRING_FROM_FIELDS(Class)                                                                      \
    QString Class::toString() const                                                                                    \
    {                                                                                                                  \
        ToStringBuilder builder(QStringLiteral(#Class));                                                               \
        builder.addBool(QStringLiteral("m_isNull"), m_isNull);                                                         \
        TESMAR_FIELDS_TEXT_(Class)                                                                                     \
        return builder.toString();                                                                                     \
    }

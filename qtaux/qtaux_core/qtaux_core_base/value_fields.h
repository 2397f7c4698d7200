#pragma once

// Value types that state each field once. A class defines, inside its body, the macro Class_FIELDS with one entry
// per field,
//
//   F(Type, name, {init}, Print)
//
// (further arguments after the print tag are the owner's own, for example a message's wire, and are ignored
// here), and a kind macro of its own library expands the list into what the class would otherwise write five
// times: the member m_name initialised with {init} ({} for zero, false or the type's default), the accessor
// name(), the value constructor's parameter name and its initialiser, and the field's entry in the debug text.
// Numbers, flags and plain enumerations are taken and given by value, other types by const reference. A type with
// a comma in it cannot stand in an entry: name it with an alias first.
//
// Generic kind for a value type with a null flag (the entities): in the class TESMAR_VALUE_FIELDS(Class), in its
// source TESMAR_VALUE_TO_STRING_FROM_FIELDS(Class). A record without a null flag takes TESMAR_PLAIN_VALUE_FIELDS,
// and where it has a text declares toString() itself and defines it by TESMAR_PLAIN_TO_STRING_FROM_FIELDS (so do
// values whose text never says Null: the media frames). The building blocks (TESMAR_VALUE_CONSTRUCTOR_, the
// TESMAR_FIELD_*_ helpers, addFieldText) serve kinds whose base or text differ (engine events, messages).
//
// How a field prints is its print tag; the label it prints under follows from its name:
//   Value       "m_x"              the value: numbers in decimal, flags as true/false, texts as they are, bytes in
//                                  lowercase hexadecimal, id lists and sets as {1,2,3}, text lists as {a, b},
//                                  sizes as QSize[640x480]
//   Hidden                         not printed (secrets, and what the text leaves out)
//   Size, Length, Count            "m_x.size()", "m_x.length()", "m_x.count()": the number of elements only
//   Name        "m_x.name()"       the enumeration's name
//   Text        "m_x.toString()"   the value's own text
//   Hash        "m_x.hash()"       a user session id by its hash (messages only)
//   Labelled(Tag, "label")         the style of Tag under a label of the class's own
// A tag that does not fit the field's type (a Name for a number, a Count for a flag) stops the build with a
// static_assert naming the class and the field.

#include "flat_set.h"
#include "to_string_builder.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>
#include <type_traits>

// How a listed field is taken by the value constructor and given by its accessor.
template <typename T>
using ValueFieldParam = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

// A label known at compile time: a template argument of its field, so that a text costs no look-up of it.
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

// How a field prints; each entry names it by its tag (see above), never by how its label is spelled.
enum class FieldPrint { Hidden, Count, Name, Text, Hash, Value };

namespace value_fields_impl {

template <typename T>
qsizetype countOf(const T &value)
{
    if constexpr (requires { value.size(); })
        return value.size();
    else
        return value.count();
}

} // namespace value_fields_impl

// Whether fieldValueText has a text for the type.
template <typename T>
constexpr bool hasFieldValueText =
    std::is_arithmetic_v<
        T> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QStringList> || std::is_same_v<T, QList<qint64>> || std::is_same_v<T, FlatSet<qint64>> || std::is_same_v<T, QSize>;

// Whether a print style other than Value fits a type; Value is for the owner to judge (by its own texts).
template <typename T, FieldPrint Style>
constexpr bool fieldPrintFits()
{
    if constexpr (Style == FieldPrint::Count)
        return requires(const T &value)
        {
            value.size();
        }
    || requires(const T &value)
    {
        value.count();
    };
    else if constexpr (Style == FieldPrint::Name) return requires(ToStringBuilder & builder, const T &value)
    {
        builder.add(QString(), value.name());
    };
    else if constexpr (Style == FieldPrint::Text) return requires(ToStringBuilder & builder, const T &value)
    {
        builder.add(QString(), value.toString());
    };
    else if constexpr (Style == FieldPrint::Hash) return std::is_same_v<T, QByteArray>;
    else return true;
}

// The text of a value printed by Value.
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
    else if constexpr (std::is_same_v<T, QStringList>)
        return QLatin1Char('{') + value.join(QLatin1String(", ")) + QLatin1Char('}');
    else if constexpr (std::is_same_v<T, QList<qint64>>)
        return ToStringBuilder::int64ListText(value);
    else if constexpr (std::is_same_v<T, FlatSet<qint64>>)
        return ToStringBuilder::int64ListText(value.values());
    else if constexpr (std::is_same_v<T, QSize>)
        return QStringLiteral("QSize[%1x%2]").arg(value.width()).arg(value.height());
    else
        static_assert(!sizeof(T), "no plain text for this type: print it by Text, Name or a count");
}

// Adds one field to a text by its print style; valueText(value) gives the text of Value. A style that does not fit
// the type adds nothing: the field list's check has already stopped the build with the class and field named, and
// this keeps that message the only one.
template <FieldPrint Style, FieldLabel Label, typename T, typename ValueText>
void addFieldText(ToStringBuilder &builder, const T &value, const ValueText &valueText)
{
    if constexpr (Style != FieldPrint::Hidden && Style != FieldPrint::Hash && fieldPrintFits<T, Style>()) {
        const QString label = QString::fromLatin1(Label.view());
        if constexpr (Style == FieldPrint::Count)
            builder.add(label, QString::number(value_fields_impl::countOf(value)));
        else if constexpr (Style == FieldPrint::Name)
            builder.add(label, value.name());
        else if constexpr (Style == FieldPrint::Text)
            builder.add(label, value.toString());
        else
            builder.add(label, valueText(value));
    }
}

template <FieldPrint Style, FieldLabel Label, typename T>
void addFieldText(ToStringBuilder &builder, const T &value)
{
    if constexpr (Style != FieldPrint::Value || hasFieldValueText<T>)
        addFieldText<Style, Label>(builder, value, [](const auto &v) { return fieldValueText(v); });
}

// A field list's value types print only by the styles above; Hash belongs to messages.
template <typename T, FieldPrint Style, FieldLabel Label>
constexpr bool valueFieldPrintFits = Style != FieldPrint::Hash
    && (Style != FieldPrint::Value || hasFieldValueText<T>)&&fieldPrintFits<T, Style>();

// The print tags of a list entry, each giving the style and the label: TESMAR_FIELD_PRINT_(tag, name).
#define TESMAR_FIELD_PRINT_(print, name) TESMAR_PRINT_##print(name)
#define TESMAR_PRINT_Value(name) ::FieldPrint::Value, "m_" #name
#define TESMAR_PRINT_Hidden(name) ::FieldPrint::Hidden, ""
#define TESMAR_PRINT_Size(name) ::FieldPrint::Count, "m_" #name ".size()"
#define TESMAR_PRINT_Length(name) ::FieldPrint::Count, "m_" #name ".length()"
#define TESMAR_PRINT_Count(name) ::FieldPrint::Count, "m_" #name ".count()"
#define TESMAR_PRINT_Name(name) ::FieldPrint::Name, "m_" #name ".name()"
#define TESMAR_PRINT_Text(name) ::FieldPrint::Text, "m_" #name ".toString()"
#define TESMAR_PRINT_Hash(name) ::FieldPrint::Hash, "m_" #name ".hash()"
// Labelled(Tag, "label"): the style of Tag under the label given; the name that follows is swallowed.
#define TESMAR_PRINT_Labelled(print, label) TESMAR_FIRST_(TESMAR_PRINT_##print(_)), label TESMAR_SWALLOW_
#define TESMAR_SWALLOW_(...)
#define TESMAR_FIRST_(...) TESMAR_FIRST_I_(__VA_ARGS__)
#define TESMAR_FIRST_I_(first, ...) first

// Calls check(Class, Type, name, {init}, Print, ...) once per entry of Class_FIELDS, so that a check can name the
// class and the field in its message. Each entry is handed on by a macro of its own number (a list holds at most
// 32 entries), which keeps the compiler's trail of macro expansions as short as the list.
#define TESMAR_FOR_EACH_FIELD_(check, Class) TESMAR_FOR_EACH_FIELD_I_(check, Class Class##_FIELDS(TESMAR_FIELD_ENTRY_))
#define TESMAR_FIELD_ENTRY_(...) , (__VA_ARGS__)
#define TESMAR_FOR_EACH_FIELD_I_(check, ...) TESMAR_FOR_EACH_FIELD_II_(check, __VA_ARGS__)
#define TESMAR_FOR_EACH_FIELD_II_(check, Class, ...) __VA_OPT__(TESMAR_FIELD_EACH_1_(check, Class, __VA_ARGS__))
#define TESMAR_FIELD_CALL_(check, Class, entry) TESMAR_FIELD_INVOKE_(check, Class, TESMAR_UNPAREN_ entry)
#define TESMAR_FIELD_INVOKE_(check, ...) check(__VA_ARGS__)
// clang-format off
#define TESMAR_FIELD_EACH_1_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_2_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_2_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_3_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_3_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_4_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_4_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_5_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_5_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_6_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_6_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_7_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_7_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_8_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_8_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_9_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_9_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_10_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_10_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_11_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_11_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_12_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_12_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_13_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_13_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_14_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_14_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_15_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_15_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_16_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_16_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_17_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_17_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_18_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_18_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_19_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_19_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_20_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_20_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_21_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_21_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_22_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_22_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_23_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_23_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_24_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_24_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_25_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_25_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_26_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_26_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_27_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_27_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_28_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_28_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_29_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_29_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_30_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_30_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_31_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_31_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(TESMAR_FIELD_EACH_32_(c, C, __VA_ARGS__))
#define TESMAR_FIELD_EACH_32_(c, C, e, ...) TESMAR_FIELD_CALL_(c, C, e) __VA_OPT__(static_assert(false, #C ": a field list holds at most 32 entries");)
// clang-format on

// The check of a value type's entry: its print tag fits its type.
#define TESMAR_VALUE_FIELD_CHECK_(Class, Type, name, init, print, ...)                                                 \
    static_assert(::valueFieldPrintFits<Type, TESMAR_FIELD_PRINT_(print, name)>,                                       \
                  #Class "::" #name ": its print tag does not fit its type " #Type);

// The class side of a field list: these helpers are called once per field, as F(Type, name, {init}, print...).
#define TESMAR_FIELD_PARAM_(Type, name, init, ...) , ::ValueFieldParam<Type> name
#define TESMAR_FIELD_INIT_(Type, name, init, ...) , m_##name(name)
#define TESMAR_FIELD_ACCESSOR_(Type, name, init, ...)                                                                  \
    ::ValueFieldParam<Type> name() const                                                                               \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }
#define TESMAR_FIELD_MEMBER_(Type, name, init, ...) Type m_##name init;
#define TESMAR_FIELD_COUNT_(...) +1
#define TESMAR_FIELD_TEXT_(Type, name, init, print, ...)                                                               \
    ::addFieldText<TESMAR_FIELD_PRINT_(print, name)>(builder, m_##name);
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

// The value constructor Class(fields...) of a class that initialises nothing before its fields.
#define TESMAR_PLAIN_CONSTRUCTOR_(Class)                                                                               \
    explicit(0 Class##_FIELDS(TESMAR_FIELD_COUNT_) == 1)                                                               \
        Class(TESMAR_DROP_LEADING_COMMA_(Class##_FIELDS(TESMAR_FIELD_PARAM_)))                                         \
        : TESMAR_DROP_LEADING_COMMA_(Class##_FIELDS(TESMAR_FIELD_INIT_))                                               \
    {                                                                                                                  \
    }

// The text statements of a toString body: the fields of the list, in order, added to the ToStringBuilder named
// builder; before them, the check of each entry's print tag.
#define TESMAR_FIELDS_TEXT_(Class)                                                                                     \
    TESMAR_FOR_EACH_FIELD_(TESMAR_VALUE_FIELD_CHECK_, Class) Class##_FIELDS(TESMAR_FIELD_TEXT_)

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

// A record without a null flag: Class() holds the listed defaults, Class(fields...) the given values; the accessors,
// and in the private section the members.
// clang-format off
#define TESMAR_PLAIN_VALUE_FIELDS(Class)                                                                               \
public:                                                                                                                \
    Class() = default;                                                                                                 \
    TESMAR_PLAIN_CONSTRUCTOR_(Class)                                                                                   \
    Class##_FIELDS(TESMAR_FIELD_ACCESSOR_)                                                                             \
                                                                                                                       \
private:                                                                                                               \
    Class##_FIELDS(TESMAR_FIELD_MEMBER_)
// clang-format on

// The source side of toString() with the statements nullText before the fields.
#define TESMAR_TO_STRING_FROM_FIELDS_(Class, nullText)                                                                 \
    QString Class::toString() const                                                                                    \
    {                                                                                                                  \
        ToStringBuilder builder(QStringLiteral(#Class));                                                               \
        nullText TESMAR_FIELDS_TEXT_(Class) return builder.toString();                                                 \
    }

// The source side: Class[Null] for the null value, else Class[field=value, ...] by the labels.
#define TESMAR_VALUE_TO_STRING_FROM_FIELDS(Class)                                                                      \
    TESMAR_TO_STRING_FROM_FIELDS_(Class, builder.addBool(QStringLiteral("m_isNull"), m_isNull);)

// The source side for a text without a null mark: Class[field=value, ...] whether null or not.
#define TESMAR_PLAIN_TO_STRING_FROM_FIELDS(Class) TESMAR_TO_STRING_FROM_FIELDS_(Class, )

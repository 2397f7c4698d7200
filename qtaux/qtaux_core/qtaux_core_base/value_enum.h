#pragma once

// Enumeration value classes: a small value holding one number of a fixed width, with the names of its constants.
//
// A class is declared from a traits struct that holds the nested `Value` enumeration (its underlying type is the
// stored width), the table of names, the catch-all of `fromInt` and the text `fromInt` logs for a number outside
// the table:
//
//   struct RoomTypeTraits {
//       enum Value : qint8 { Private = 0, Public = 1 };
//       static constexpr ValueEnumName names[] = {{Private, "Private"}, {Public, "Public"}};
//       static constexpr Value catchAll = Private;
//       static constexpr const char *fromIntText = "Unexpected value:";
//   };
//   class RoomType : public ValueEnum<RoomType, RoomTypeTraits> { using ValueEnum::ValueEnum; };
//
// `RoomType::Public`, `RoomType::Value`, `RoomType::fromInt(n)` and `value.name()` then work as expected.

#include <QDebug>
#include <QString>

#include <compare>
#include <type_traits>

struct ValueEnumName {
    int value;
    const char *name;
};

namespace value_enum_impl {

// The name of value in table, or null when the table has no such value.
template <size_t N>
constexpr const char *findName(const ValueEnumName (&table)[N], int value)
{
    for (const ValueEnumName &entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return nullptr;
}

// Logs a value outside its table, the way every enumeration does.
QString unexpectedValueName(int value);
void logUnexpectedInt(const char *text, int value);

} // namespace value_enum_impl

template <typename Derived, typename Traits>
class ValueEnum : public Traits {
public:
    using Value = typename Traits::Value;
    using Storage = std::underlying_type_t<Value>;

    constexpr ValueEnum() : m_value(Traits::catchAll) {}
    constexpr ValueEnum(Value value) : m_value(static_cast<Storage>(value)) {}

    // The constant with that number; any other number logs one critical line and gives the catch-all.
    static Derived fromInt(int value)
    {
        if (!value_enum_impl::findName(Traits::names, value)) {
            value_enum_impl::logUnexpectedInt(Traits::fromIntText, value);
            return Derived(Traits::catchAll);
        }
        return Derived(static_cast<Value>(value));
    }

    // True when value is one of the table's numbers; checks without logging.
    static bool isKnown(int value) { return value_enum_impl::findName(Traits::names, value) != nullptr; }

    QString name() const
    {
        if (const char *text = value_enum_impl::findName(Traits::names, m_value))
            return QString::fromLatin1(text);
        return value_enum_impl::unexpectedValueName(m_value);
    }

    constexpr Value value() const { return static_cast<Value>(m_value); }
    constexpr int toInt() const { return m_value; }

    friend constexpr bool operator==(const Derived &a, const Derived &b) { return a.m_value == b.m_value; }
    friend constexpr auto operator<=>(const Derived &a, const Derived &b) { return a.m_value <=> b.m_value; }

protected:
    // Holds a number without checking it: stored data may carry numbers outside the table.
    struct Unchecked {};
    constexpr ValueEnum(Unchecked, int value) : m_value(static_cast<Storage>(value)) {}

private:
    Storage m_value;
};

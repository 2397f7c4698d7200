/*
 * Gives a tag's name by using its number as an index into a fixed table.
 */
#include "arg_value_type.h"

#include <array>

namespace {

// The order follows the enum's numbers: Size is 30 and stands at index 30.
constexpr std::array<const char *, 36> kNames = {
    "Invalid",    "Bool",       "Int8",       "UInt8",      "Int16",     "UInt16",    "Int32",
    "UInt32",     "Int64",      "UInt64",     "Float",      "Double",    "Int8List",  "UInt8List",
    "Int16List",  "UInt16List", "Int32List",  "UInt32List", "Int64List", "UInt64List", "FloatList",
    "DoubleList", "ArgList",    "BitArray",   "ByteArray",  "ByteArrayList", "String", "StringList",
    "Point",      "PointF",     "Size",       "SizeF",      "Line",      "LineF",     "Rect",
    "RectF",
};

} // namespace

QString ArgValueType::name() const
{
    const int value = m_value;
    // A number outside the table, such as 36, comes out as its digits.
    if (value < 0 || value >= static_cast<int>(kNames.size()))
        return QString::number(value);
    return QString::fromLatin1(kNames[static_cast<size_t>(value)]);
}

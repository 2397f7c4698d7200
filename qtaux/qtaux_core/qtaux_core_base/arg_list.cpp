/*
 * Stores a list of typed values as one little-endian byte buffer: each element is a tag byte, a
 * 32-bit count or length where its type needs one, and the payload. Appenders write elements
 * straight to the end of the buffer, and getters find an element by walking the sizes from a
 * cursor that remembers the last lookup. Bytes from elsewhere enter through a parse that checks
 * every size before the list takes them over, so lookups can rely on complete elements and skip
 * those checks. Any change that moves or removes existing elements must therefore reset the cursor
 * and keep the element count in step with the bytes.
 */
#include "arg_list.h"

#include <QDebug>
#include <QtEndian>
#include <QtGlobal>

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using Tag = ArgValueType::Value;

// The largest count or length that its signed 32-bit field can hold; appenders compare against it
// before they narrow a size.
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();

template <typename T>
T readLe(const char *p)
{
    // Payloads start right after a one-byte tag and so sit at any alignment; this Qt function
    // accepts an unaligned source, which a plain cast and dereference would not.
    return qFromLittleEndian<T>(p);
}

template <typename T>
void writeLe(T value, char *p)
{
    qToLittleEndian<T>(value, p);
}

// The size of the element at p, its tag byte included, when the tag has a layout and the element (with every count
// or length field in it) lies within the available bytes; -1 otherwise. The bytes of a nested list are not looked
// into. All arithmetic is 64-bit, so no count or length can wrap it.
qint64 countedElementSize(const char *p, qint64 available);

// The sizes of the elements without counts, by tag (0 for the others): the common small elements, up to millions of
// them in one frame, are sized by a look into this table.
constexpr qint8 kFixedSizes[] = {
    0, 2, 2, 2, 3, 3, 5, 5, 9, 9, 5, 9,             // Invalid, Bool to Double
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // Int8List to StringList: counted
    9, 0, 9, 0, 0, 0, 17, 0,                        // Point to RectF
};
// A tag added after RectF, or a row of the wrong length, stops the build here. Only the number of
// entries is checked, so the order must be kept in step with the enum by hand.
static_assert(sizeof(kFixedSizes) == ArgValueType::RectF + 1);

// Needs at least one available byte, because the tag is read before anything is checked; the
// callers' loops guarantee it by running only while their position is before the end.
inline qint64 elementSize(const char *p, qint64 available)
{
    // Unsigned, so a tag byte of 0x80 or more becomes an index beyond the table instead of a
    // negative one.
    const auto tag = static_cast<quint8>(*p);
    const qint64 fixed = tag < sizeof(kFixedSizes) ? kFixedSizes[tag] : 0;
    if (fixed == 0)
        return countedElementSize(p, available);
    // A fixed-size element cut short is refused as a whole: an Int32 takes 5 bytes, so with 4
    // available the result is -1.
    return fixed <= available ? fixed : -1;
}

// elementSize of the elements that carry a count or a length, and -1 for the tags without a layout.
qint64 countedElementSize(const char *p, qint64 available)
{
    // The 5 is the tag byte plus the 4-byte count. An Int16List of 3 items gives 5 + 2 * 3 = 11. A
    // negative count is refused; the largest one, times 8, still fits easily into 64 bits.
    const auto counted = [&](qint64 itemSize) -> qint64 {
        if (available < 5)
            return -1;
        const qint64 n = readLe<qint32>(p + 1);
        return n < 0 ? -1 : 5 + itemSize * n;
    };
    qint64 size = -1;
    // For the single-byte types, and for the nested list, the field holds a length in bytes; for
    // the wider types it holds a number of items, hence the item size passed on.
    switch (ArgValueType::fromInt(static_cast<qint8>(*p)).value()) {
    case Tag::Int8List:
    case Tag::UInt8List:
    case Tag::ByteArray:
    case Tag::String:
    case Tag::ArgList:
        size = counted(1);
        break;
    case Tag::Int16List:
    case Tag::UInt16List:
        size = counted(2);
        break;
    case Tag::Int32List:
    case Tag::UInt32List:
    case Tag::FloatList:
        size = counted(4);
        break;
    case Tag::Int64List:
    case Tag::UInt64List:
    case Tag::DoubleList:
        size = counted(8);
        break;
    // The count alone does not give the size here, as each string has its own length, so the
    // strings are stepped over one by one. The list "ab", "" takes 5 + (4 + 2) + (4 + 0) = 15
    // bytes.
    case Tag::StringList: {
        if (available < 5)
            return -1;
        const qint32 count = readLe<qint32>(p + 1);
        qint64 q = 5;
        // Every string needs at least its 4-byte length, so the loop ends within available / 4 rounds.
        for (qint32 i = 0; i < count; ++i) {
            // Checked before the length is read. A string whose bytes run past the end is caught
            // by this test in the next round, or by the final comparison when it is the last one.
            if (q + 4 > available)
                return -1;
            const qint64 m = readLe<qint32>(p + q);
            if (m < 0)
                return -1;
            q += 4 + m;
        }
        size = q;
        break;
    }
    default:
        return -1;
    }
    // The one place where the computed size of all counted elements is held against the bytes at
    // hand.
    return size <= available ? size : -1;
}

// Checks serialized elements, nested lists to the nesting limit included, without decoding or keeping anything.
// Every element checked, nested ones too, takes one from the budget; the walk fails when it runs out. Returns the
// number of elements at this level, -1 for bytes that are refused.
qsizetype walkElements(const char *data, qint64 length, int depth, qsizetype *budget)
{
    // The budget stays in a local between nested lists: through the pointer it would be written back at every
    // element.
    qsizetype left = *budget;
    // Raised only after an element has passed all checks, together with the step to the next one.
    // An empty range gives 0 and costs no budget.
    qsizetype count = 0;
    for (qint64 p = 0; p < length; ++count) {
        if (--left < 0)
            return -1;
        // A size is never below 2, so each round moves forward and the loop ends.
        const qint64 size = elementSize(data + p, length - p);
        if (size < 0)
            return -1;
        if (data[p] == static_cast<char>(Tag::ArgList)) {
            *budget = left;
            // The depth is tested before the recursion, which bounds the stack that nested input
            // can use. The nested elements begin behind the 5-byte header, and their count is
            // dropped, since the outer level counts the nested list as one element.
            if (depth >= ArgList::MaxNestingDepth || walkElements(data + p + 5, size - 5, depth + 1, budget) < 0)
                return -1;
            left = *budget;
        }
        p += size;
    }
    *budget = left;
    return count;
}

QString numberText(qint64 value)
{
    return QString::number(value);
}

QString numberText(quint64 value)
{
    return QString::number(value);
}

QString floatText(double value)
{
    return QString::number(value, 'g', 6);
}

// "Name(count)[items]" with at most seven items shown: longer lists show their first and last three.
template <typename Item>
QString listText(const QString &name, const char *p, qint32 count, Item item)
{
    // The count in brackets is the full one, even when items are left out. Eight items 0 to 7 give
    // "Name(8)[0, 1, 2 .. 5, 6, 7]".
    QString text = name + QLatin1Char('(') + QString::number(count) + QLatin1String(")[");
    const auto appendRange = [&](qint32 from, qint32 to) {
        for (qint32 i = from; i < to; ++i) {
            if (i > from)
                text += QLatin1String(", ");
            text += item(p, i);
        }
    };
    if (count <= 7) {
        appendRange(0, count);
    } else {
        appendRange(0, 3);
        text += QLatin1String(" .. ");
        // Starts at count - 3, which is at least 5 here, so the tail never repeats an item of the
        // head.
        appendRange(count - 3, count);
    }
    text += QLatin1Char(']');
    return text;
}

// The item is widened to 64 bits with its own signedness, which selects the matching numberText;
// passing a narrow type directly would be ambiguous between the two overloads. The offset is
// computed in 64 bits because the index times the item size can exceed 32.
template <typename T>
QString integerListText(const QString &name, const char *p, qint32 count)
{
    return listText(name, p, count, [](const char *items, qint32 i) {
        const T value = readLe<T>(items + static_cast<qint64>(i) * qint64(sizeof(T)));
        if constexpr (std::is_signed_v<T>)
            return numberText(static_cast<qint64>(value));
        else
            return numberText(static_cast<quint64>(value));
    });
}

// Bits is the unsigned integer as wide as Float: the byte order is settled on the integer, and
// only then is the pattern taken as a floating-point value.
template <typename Bits, typename Float>
QString floatListText(const QString &name, const char *p, qint32 count)
{
    return listText(name, p, count, [](const char *items, qint32 i) {
        const Bits bits = readLe<Bits>(items + static_cast<qint64>(i) * qint64(sizeof(Bits)));
        return floatText(static_cast<double>(std::bit_cast<Float>(bits)));
    });
}

} // namespace

namespace {

// The cursor's pair: the index in the high half, the offset in the low one.
constexpr int kCursorShift = 32;
// Selects the low half and is also the largest index or offset that can be stored. Index 2 at
// offset 7 is packed as 0x0000000200000007.
constexpr quint64 kCursorMask = 0xFFFFFFFFu;

} // namespace

qsizetype ArgList::Cursor::index() const
{
    return static_cast<qsizetype>(m_packed.load(std::memory_order_relaxed) >> kCursorShift);
}

void ArgList::Cursor::get(qsizetype *index, qsizetype *offset) const
{
    // One load yields both halves, so an index always comes with the offset stored along with it,
    // even when const lookups run on several threads. Relaxed order is enough because the pair
    // guards no other data.
    const quint64 packed = m_packed.load(std::memory_order_relaxed);
    *index = static_cast<qsizetype>(packed >> kCursorShift);
    *offset = static_cast<qsizetype>(packed & kCursorMask);
}

void ArgList::Cursor::set(qsizetype index, qsizetype offset) const
{
    // A pair that does not fit into the two halves is not stored; the cursor then keeps its
    // earlier pair, which is still correct and merely makes the next walk longer. A negative value
    // turns into a huge unsigned one and is left out the same way.
    if (quint64(index) <= kCursorMask && quint64(offset) <= kCursorMask)
        m_packed.store((quint64(index) << kCursorShift) | quint64(offset), std::memory_order_relaxed);
}

// The source ends up as an empty list that can be filled again. Its cursor has to be cleared too,
// or lookups in its new contents would start from an offset of the old buffer.
ArgList::ArgList(ArgList &&other) noexcept
    : m_data(std::exchange(other.m_data, QByteArray()))
    , m_size(std::exchange(other.m_size, 0))
    , m_cursor(other.m_cursor)
{
    other.m_cursor.reset();
}

ArgList &ArgList::operator=(ArgList &&other) noexcept
{
    if (this != &other) {
        m_data = std::exchange(other.m_data, QByteArray());
        m_size = std::exchange(other.m_size, 0);
        // The cursor remains correct for the buffer that was just taken over, so a lookup here
        // continues where the source left off.
        m_cursor = other.m_cursor;
        other.m_cursor.reset();
    }
    return *this;
}

// Returns the tag byte of the element, or null for an index outside the list. The pointer holds
// only until the buffer is next changed. Reading in ascending order takes one step per element,
// thanks to the cursor; going backwards starts again from the front.
const char *ArgList::element(qsizetype index) const
{
    if (index < 0 || index >= m_size)
        return nullptr;
    qsizetype at = 0;
    qsizetype offset = 0;
    m_cursor.get(&at, &offset);
    // Sizes can only be read from the start of an element, so there is no stepping back. For a
    // Bool, an Int32 and an Int8, index 2 is reached through the offsets 0, 2 and 7.
    if (at > index) {
        at = 0;
        offset = 0;
    }
    // The buffer is a valid list (parsed or appended), so every element is complete and the sizes need no check.
    const char *const data = m_data.constData();
    const qint64 length = m_data.size();
    for (; at < index; ++at)
        offset += elementSize(data + offset, length - offset);
    // Stored even though the method is const: the cursor is only a shortcut and does not change
    // what the list contains.
    m_cursor.set(index, offset);
    return data + offset;
}

ArgValueType ArgList::typeAt(qsizetype index) const
{
    const char *p = element(index);
    // An index outside the list gives a default-constructed type instead of an error.
    return p ? ArgValueType::fromInt(static_cast<qint8>(*p)) : ArgValueType();
}

void ArgList::reserve(qsizetype dataBytes, qsizetype /*elementCount*/)
{
    // Grows at least geometrically, so a caller reserving before every append stays amortised O(1).
    const qsizetype bytesNeeded = m_data.size() + dataBytes;
    // With 90 bytes used of a capacity of 100, a request for 20 more reserves max(110, 200) = 200
    // bytes.
    if (bytesNeeded > m_data.capacity())
        m_data.reserve(qMax(bytesNeeded, 2 * m_data.capacity()));
}

// Counts the element, writes its tag and returns where the payload goes. The payload bytes are
// uninitialised, so the caller must fill all of them, and do so before the next append, which may
// move the buffer. The cursor can stay, as earlier elements keep their offsets.
char *ArgList::appendElement(ArgValueType::Value tag, qsizetype payloadSize)
{
    const qsizetype at = m_data.size();
    ++m_size;
    m_data.resize(at + 1 + payloadSize);
    char *p = m_data.data() + at;
    *p = static_cast<char>(tag);
    return p + 1;
}

// Undoes exactly one appendElement, along with everything written after it; at must be the buffer
// size from before that call.
void ArgList::dropAppended(qsizetype at)
{
    m_data.truncate(at);
    --m_size;
}

bool ArgList::appendCountFits(qsizetype count)
{
    // Counts and lengths are 32-bit on the wire; a larger one cannot be written without corrupting the buffer.
    if (count <= Int32Max)
        return true;
    // The append is then given up with this log entry alone: the appenders return nothing, so a
    // caller can notice it only by the unchanged list.
    qCritical() << "Element too large for ArgList:" << count;
    return false;
}

void ArgList::appendBool(bool value)
{
    *appendElement(Tag::Bool, 1) = value ? 1 : 0;
}

void ArgList::appendInt8(qint8 value)
{
    *appendElement(Tag::Int8, 1) = static_cast<char>(value);
}

void ArgList::appendInt16(qint16 value)
{
    // The type of the value decides how many bytes are written, so it must match the payload size
    // passed beside it; the same holds for the other scalar appenders.
    writeLe(value, appendElement(Tag::Int16, 2));
}

void ArgList::appendUInt16(quint16 value)
{
    writeLe(value, appendElement(Tag::UInt16, 2));
}

void ArgList::appendInt32(qint32 value)
{
    writeLe(value, appendElement(Tag::Int32, 4));
}

void ArgList::appendUInt32(quint32 value)
{
    writeLe(value, appendElement(Tag::UInt32, 4));
}

void ArgList::appendInt64(qint64 value)
{
    writeLe(value, appendElement(Tag::Int64, 8));
}

void ArgList::appendDouble(double value)
{
    // The bit pattern travels as a 64-bit integer, which gives it a fixed byte order and lets
    // getDouble restore exactly the same bits.
    writeLe(std::bit_cast<quint64>(value), appendElement(Tag::Double, 8));
}

void ArgList::appendInt8List(const QList<qint8> &values)
{
    if (!appendCountFits(values.size()))
        return;
    char *p = appendElement(Tag::Int8List, 4 + values.size());
    writeLe(static_cast<qint32>(values.size()), p);
    // Single bytes have no byte order, so a plain copy will do. The test matters because an empty
    // list may have no storage, and memcpy must not be given a null pointer.
    if (!values.isEmpty())
        std::memcpy(p + 4, values.constData(), static_cast<size_t>(values.size()));
}

void ArgList::appendInt16List(const QList<qint16> &values)
{
    if (!appendCountFits(values.size()))
        return;
    // The field in front holds the number of items, not of bytes: three values are written as
    // count 3 and 6 bytes, 11 bytes with the tag.
    char *p = appendElement(Tag::Int16List, 4 + 2 * values.size());
    writeLe(static_cast<qint32>(values.size()), p);
    // Converts the whole array in one call and accepts the unaligned target behind the tag and the
    // count.
    if (!values.isEmpty())
        qToLittleEndian<qint16>(values.constData(), values.size(), p + 4);
}

void ArgList::appendInt64List(const QList<qint64> &values)
{
    if (!appendCountFits(values.size()))
        return;
    char *p = appendElement(Tag::Int64List, 4 + 8 * values.size());
    writeLe(static_cast<qint32>(values.size()), p);
    if (!values.isEmpty())
        qToLittleEndian<qint64>(values.constData(), values.size(), p + 4);
}

void ArgList::appendArgList(const ArgList &args)
{
    // A local reference keeps the bytes alive when a list appends itself and its buffer detaches.
    const QByteArray nested = args.m_data;
    if (!appendCountFits(nested.size()))
        return;
    char *p = appendElement(Tag::ArgList, 4 + nested.size());
    // The length is in bytes, so a lookup can step over the nested list without looking inside. A
    // nested list with a single Int32 holds 5 bytes and makes an element of 10.
    writeLe(static_cast<qint32>(nested.size()), p);
    if (!nested.isEmpty())
        std::memcpy(p + 4, nested.constData(), static_cast<size_t>(nested.size()));
}

void ArgList::appendByteArray(const QByteArray &bytes)
{
    // Shares the bytes, so their address and size stay as they are even if the argument refers to
    // this list's own buffer, which the append below resizes.
    const QByteArray kept = bytes;
    if (!appendCountFits(kept.size()))
        return;
    char *p = appendElement(Tag::ByteArray, 4 + kept.size());
    writeLe(static_cast<qint32>(kept.size()), p);
    if (!kept.isEmpty())
        std::memcpy(p + 4, kept.constData(), static_cast<size_t>(kept.size()));
}

// Opens a ByteArray whose contents are then written by the ordinary appenders directly into this
// buffer, which saves building and copying a second list. The returned offset is that of its tag
// and must be handed to endNestedByteArray.
qsizetype ArgList::beginNestedByteArray()
{
    const qsizetype at = m_data.size();
    // A zero length until the end: a lookup among the elements appended meanwhile walks into them.
    writeLe<qint32>(0, appendElement(Tag::ByteArray, 4));
    return at;
}

// Closes what beginNestedByteArray opened at that offset. The size is the element count to
// restore, with the ByteArray itself included: the failure path takes one off it again through
// dropAppended.
void ArgList::endNestedByteArray(qsizetype at, qsizetype size)
{
    // The nested elements are bytes of the ByteArray, not elements of this list; a lookup among them while they
    // were appended left the cursor on one.
    m_size = size;
    // A cursor below the restored count stands on a real element of this list and can stay.
    if (m_cursor.index() >= size)
        m_cursor.reset();
    // Everything behind the 5-byte header belongs to the ByteArray. Opened at offset 10 and
    // followed by two Bools, the buffer is 19 bytes long and the length is 19 - 10 - 5 = 4.
    const qsizetype length = m_data.size() - at - 5;
    if (!appendCountFits(length)) {
        dropAppended(at);
        return;
    }
    // The address is taken afresh from the offset, since the appends in between may have moved the
    // buffer.
    writeLe(static_cast<qint32>(length), m_data.data() + at + 1);
}

namespace {

// UTF-16 to UTF-8 exactly as QString::toUtf8 does it (a lone surrogate becomes '?'), written straight into
// the buffer: one pass to measure, one to encode, no temporary copy.
qsizetype utf8Length(QStringView text)
{
    // Long texts are mostly ASCII: a run of it is counted four units at a time (a unit of 0x80 or more has one of
    // the bits 0xFF80 of its lane set), the rest one unit at a time.
    constexpr quint64 kNonAsciiBits = 0xFF80FF80FF80FF80ULL;
    // Counts one, two, three or four bytes by the range of the unit: "a", "é", "€" and one
    // surrogate pair are 5 units and give 1 + 2 + 3 + 4 = 10 bytes.
    qsizetype length = 0;
    const char16_t *src = text.utf16();
    const char16_t *const end = src + text.size();
    while (src != end) {
        quint64 units = 0;
        while (end - src >= 4) {
            // Copied rather than read through a cast pointer, which would break the alignment and
            // aliasing rules. The byte order of the machine does not matter, because the mask is
            // the same in all four lanes.
            std::memcpy(&units, src, sizeof units);
            if ((units & kNonAsciiBits) != 0)
                break;
            src += 4;
            length += 4;
        }
        // The fast loop may have consumed the last unit, and the read below must not go past the
        // end.
        if (src == end)
            break;
        const char16_t u = *src++;
        if (u < 0x80)
            length += 1;
        else if (u < 0x800)
            length += 2;
        else if (!QChar::isSurrogate(u))
            length += 3;
        else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src))
            ++src, length += 4;
        else
            length += 1;
    }
    return length;
}

// Needs room for utf8Length(text) bytes at dst and does no checking of its own; returns the
// position behind the last byte written.
char *encodeUtf8(QStringView text, char *dst)
{
    const char16_t *src = text.utf16();
    const char16_t *const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            *dst++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *dst++ = static_cast<char>(0xC0 | (u >> 6));
            *dst++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *dst++ = static_cast<char>(0xE0 | (u >> 12));
            *dst++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *dst++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            // Takes the low surrogate as well, so the pair is written once as a single character:
            // D83D DE00 becomes U+1F600 and then the bytes F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            *dst++ = static_cast<char>(0xF0 | (c >> 18));
            *dst++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *dst++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *dst++ = '?';
        }
    }
    return dst;
}

// Appends an int32 UTF-8 length and the UTF-8 bytes of the text to the buffer; false (buffer unchanged) when
// the UTF-8 form is too long for a 32-bit length.
bool appendUtf8(QByteArray *data, const QString &text)
{
    // Measuring first allows the refusal before the buffer is touched, and a single resize to the
    // exact size afterwards.
    const qsizetype length = utf8Length(text);
    if (length > Int32Max) {
        qCritical() << "Text too large for ArgList:" << length;
        return false;
    }
    const qsizetype at = data->size();
    data->resize(at + 4 + length);
    char *p = data->data() + at;
    writeLe(static_cast<qint32>(length), p);
    encodeUtf8(text, p + 4);
    return true;
}

} // namespace

// The bytes appendString will add for this text, tag and length field included, so that space can
// be reserved beforehand: "abc" takes 8.
qsizetype ArgList::stringElementSize(QStringView text)
{
    return 5 + utf8Length(text);
}

void ArgList::appendString(const QString &text)
{
    const qsizetype at = m_data.size();
    // Writes the tag only, because the payload size is not known until appendUtf8 has measured the
    // text. If that refuses, the lone tag has to be taken out again, or the next element would be
    // read as its length.
    appendElement(Tag::String, 0);
    if (!appendUtf8(&m_data, text))
        dropAppended(at);
}

void ArgList::appendStringList(const QStringList &texts)
{
    if (!appendCountFits(texts.size()))
        return;
    const qsizetype at = m_data.size();
    writeLe(static_cast<qint32>(texts.size()), appendElement(Tag::StringList, 4));
    for (const QString &text : texts) {
        if (!appendUtf8(&m_data, text)) {
            // The strings written so far go as well, since truncating to the start removes the
            // whole element; a partly filled StringList would not match its count.
            dropAppended(at);
            return;
        }
    }
}

void ArgList::appendSize(const QSize &size)
{
    char *p = appendElement(Tag::Size, 8);
    // Width first, then height, the order in which getSize and elementToString read them back.
    writeLe(static_cast<qint32>(size.width()), p);
    writeLe(static_cast<qint32>(size.height()), p + 4);
}

const char *ArgList::payload(qsizetype index, ArgValueType::Value tag) const
{
    const char *p = element(index);
    // Null stands for an index outside the list as well as for another type, so a getter returns
    // false in both cases and leaves its result untouched. Types are not converted: an Int16
    // element cannot be read with getInt32.
    return p && *p == static_cast<char>(tag) ? p + 1 : nullptr;
}

bool ArgList::getBool(qsizetype index, bool *result) const
{
    const char *p = payload(index, Tag::Bool);
    if (!p)
        return false;
    *result = *p != 0;
    return true;
}

bool ArgList::getInt8(qsizetype index, qint8 *result) const
{
    const char *p = payload(index, Tag::Int8);
    if (!p)
        return false;
    *result = static_cast<qint8>(*p);
    return true;
}

bool ArgList::getInt16(qsizetype index, qint16 *result) const
{
    const char *p = payload(index, Tag::Int16);
    if (!p)
        return false;
    *result = readLe<qint16>(p);
    return true;
}

bool ArgList::getUInt16(qsizetype index, quint16 *result) const
{
    const char *p = payload(index, Tag::UInt16);
    if (!p)
        return false;
    *result = readLe<quint16>(p);
    return true;
}

bool ArgList::getInt32(qsizetype index, qint32 *result) const
{
    const char *p = payload(index, Tag::Int32);
    if (!p)
        return false;
    *result = readLe<qint32>(p);
    return true;
}

bool ArgList::getUInt32(qsizetype index, quint32 *result) const
{
    const char *p = payload(index, Tag::UInt32);
    if (!p)
        return false;
    *result = readLe<quint32>(p);
    return true;
}

bool ArgList::getInt64(qsizetype index, qint64 *result) const
{
    const char *p = payload(index, Tag::Int64);
    if (!p)
        return false;
    *result = readLe<qint64>(p);
    return true;
}

bool ArgList::getDouble(qsizetype index, double *result) const
{
    const char *p = payload(index, Tag::Double);
    if (!p)
        return false;
    *result = std::bit_cast<double>(readLe<quint64>(p));
    return true;
}

// The element's count was checked against the bytes when the list was parsed or written by an appender,
// so the items are really there.
bool ArgList::getInt8List(qsizetype index, QList<qint8> *result) const
{
    const char *p = payload(index, Tag::Int8List);
    if (!p)
        return false;
    // A count of zero is a success with an empty result; earlier contents of the result are
    // replaced.
    const qint32 count = readLe<qint32>(p);
    result->resize(count);
    if (count > 0)
        std::memcpy(result->data(), p + 4, static_cast<size_t>(count));
    return true;
}

bool ArgList::getInt16List(qsizetype index, QList<qint16> *result) const
{
    const char *p = payload(index, Tag::Int16List);
    if (!p)
        return false;
    const qint32 count = readLe<qint32>(p);
    result->resize(count);
    // Converts all items in one call from a source of any alignment; an empty list has nothing to
    // convert and is passed over.
    if (count > 0)
        qFromLittleEndian<qint16>(p + 4, count, result->data());
    return true;
}

bool ArgList::getUInt16List(qsizetype index, QList<quint16> *result) const
{
    const char *p = payload(index, Tag::UInt16List);
    if (!p)
        return false;
    const qint32 count = readLe<qint32>(p);
    result->resize(count);
    if (count > 0)
        qFromLittleEndian<quint16>(p + 4, count, result->data());
    return true;
}

bool ArgList::getInt64List(qsizetype index, QList<qint64> *result) const
{
    const char *p = payload(index, Tag::Int64List);
    if (!p)
        return false;
    const qint32 count = readLe<qint32>(p);
    result->resize(count);
    if (count > 0)
        qFromLittleEndian<qint64>(p + 4, count, result->data());
    return true;
}

// Copies the nested bytes into a list of its own and parses them again, as the outer list never
// kept their element count. The cost of each call grows with the size of the nested list, and the
// nesting depth is counted from zero again. Bytes nested too deeply give false and leave the
// result as it was.
bool ArgList::getArgList(qsizetype index, ArgList *result) const
{
    const char *p = payload(index, Tag::ArgList);
    if (!p)
        return false;
    const qint32 length = readLe<qint32>(p);
    return fromByteArray(QByteArray(p + 4, length), result);
}

bool ArgList::getByteArray(qsizetype index, QByteArray *result) const
{
    const char *p = payload(index, Tag::ByteArray);
    if (!p)
        return false;
    *result = QByteArray(p + 4, readLe<qint32>(p));
    return true;
}

// Copies nothing: the view points into this list's buffer and is valid only until the list is
// changed or destroyed. Use getByteArray when the bytes must live longer.
bool ArgList::getByteArrayView(qsizetype index, QByteArrayView *result) const
{
    const char *p = payload(index, Tag::ByteArray);
    if (!p)
        return false;
    *result = QByteArrayView(p + 4, readLe<qint32>(p));
    return true;
}

bool ArgList::getString(qsizetype index, QString *result) const
{
    const char *p = payload(index, Tag::String);
    if (!p)
        return false;
    *result = QString::fromUtf8(p + 4, readLe<qint32>(p));
    return true;
}

bool ArgList::getStringList(qsizetype index, QStringList *result) const
{
    const char *p = payload(index, Tag::StringList);
    if (!p)
        return false;
    const qint32 count = readLe<qint32>(p);
    result->clear();
    if (count <= 0)
        return true;
    // Each string took at least 4 bytes when the element was checked or written, so the count, and
    // with it this reservation, is in proportion to the data really held.
    result->reserve(count);
    const char *q = p + 4;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 length = readLe<qint32>(q);
        result->append(QString::fromUtf8(q + 4, length));
        // The next string is found only by way of this one's length, which was already checked
        // against the element, so no bounds are tested here.
        q += 4 + static_cast<qint64>(length);
    }
    return true;
}

bool ArgList::getSize(qsizetype index, QSize *result) const
{
    const char *p = payload(index, Tag::Size);
    if (!p)
        return false;
    *result = QSize(readLe<qint32>(p), readLe<qint32>(p + 4));
    return true;
}

bool ArgList::fromByteArray(const QByteArray &data, ArgList *target)
{
    // The largest possible budget means that only the bytes themselves and the nesting depth can
    // cause a refusal.
    return fromByteArray(data, target, std::numeric_limits<qsizetype>::max());
}

bool ArgList::fromByteArray(const QByteArray &data, ArgList *target, qsizetype maxElementCount)
{
    // Without an earlier walkArrived, finish checks the data in one go. The limit covers nested
    // elements as well as those at the top level.
    return CountedParse(maxElementCount).finish(data, target);
}

// Checks the elements that have arrived completely and remembers where it stopped, so repeated
// calls on a growing buffer look at each finished element once. The bytes must begin at the same
// first element every time. With a Bool and 3 of the 5 bytes of an Int32 present, it stops at
// offset 2 with a count of 1 and continues from there. False means that no further bytes can make
// the data acceptable.
bool ArgList::CountedParse::walkArrived(QByteArrayView bytes)
{
    const char *const data = bytes.data();
    const qint64 length = bytes.size();
    qsizetype left = m_budget;
    qint64 p = m_offset;
    bool isRefused = false;
    // An element that does not lie whole within the bytes may only have not come yet: finish tells.
    while (p < length) {
        const qint64 size = elementSize(data + p, length - p);
        if (size < 0)
            break;
        // Charged only once the element is complete; otherwise one that arrives in pieces would
        // use up the budget again at each call.
        if (--left < 0) {
            isRefused = true;
            break;
        }
        // The nested list has arrived whole at this point, so any failure inside it is final. It
        // is walked at depth 1, just as finish would reach it from depth 0, and draws on the same
        // budget.
        if (data[p] == static_cast<char>(Tag::ArgList) && walkElements(data + p + 5, size - 5, 1, &left) < 0) {
            isRefused = true;
            break;
        }
        p += size;
        ++m_count;
    }
    m_offset = p;
    m_budget = left;
    return !isRefused;
}

bool ArgList::CountedParse::finish(const QByteArray &data, ArgList *target)
{
    // The data must contain at least what walkArrived has already accepted; a shorter array cannot
    // be the same data.
    if (m_offset > data.size())
        return false;
    qsizetype budget = m_budget;
    // The remaining bytes are now all there is, so an element that is still incomplete is refused
    // here. The budget is a copy, which leaves the state of the parse unchanged.
    const qsizetype rest = walkElements(data.constData() + m_offset, data.size() - m_offset, 0, &budget);
    if (rest < 0)
        return false;
    // Reached only when everything was accepted: on failure the target keeps its former contents.
    // The old cursor belongs to the old buffer and is reset with it.
    target->m_data = data;
    target->m_size = m_count + rest;
    target->m_cursor.reset();
    return true;
}

// Applies the same checks as a parse without an element limit but keeps nothing. Nested elements
// are not included in the result; refused bytes give -1 and empty data gives 0.
qsizetype ArgList::elementCount(QByteArrayView data)
{
    qsizetype budget = std::numeric_limits<qsizetype>::max();
    return walkElements(data.data(), data.size(), 0, &budget);
}

void ArgList::clear()
{
    m_data.clear();
    m_size = 0;
    m_cursor.reset();
}

bool ArgList::removeAt(qsizetype index)
{
    const char *p = element(index);
    if (!p)
        return false;
    // The offset and the size are taken before the removal, which may move the buffer and leave
    // the pointer dangling.
    const qsizetype begin = p - m_data.constData();
    const qsizetype removed = elementSize(p, m_data.size() - begin);
    m_data.remove(begin, removed);
    --m_size;
    // The lookup above left the cursor on the element just taken out; the next lookup starts from
    // the front.
    m_cursor.reset();
    return true;
}

bool ArgList::removeLast()
{
    // On an empty list this passes -1, which removeAt turns down with false.
    return removeAt(m_size - 1);
}

QString ArgList::elementToString(qsizetype index) const
{
    const ArgValueType type = typeAt(index);
    // The index must be within the list, as toString ensures, because the result of element is
    // used without a null test. The lookup costs no walk: typeAt has just left the cursor here.
    const char *p = element(index) + 1;
    const QString name = type.name();
    // Meaningful only for the types with a count or length field; it is a lambda so that it is
    // read just in those cases.
    const auto count = [p] { return readLe<qint32>(p); };
    const auto utf8 = [](const char *at) { return QString::fromUtf8(at + 4, readLe<qint32>(at)); };
    switch (type.value()) {
    case Tag::Bool:
        return name + (*p ? QLatin1String(":true") : QLatin1String(":false"));
    case Tag::Int8:
        return name + QLatin1Char(':') + numberText(static_cast<qint64>(static_cast<qint8>(*p)));
    case Tag::UInt8:
        return name + QLatin1Char(':') + numberText(static_cast<quint64>(static_cast<quint8>(*p)));
    case Tag::Int16:
        return name + QLatin1Char(':') + numberText(static_cast<qint64>(readLe<qint16>(p)));
    case Tag::UInt16:
        return name + QLatin1Char(':') + numberText(static_cast<quint64>(readLe<quint16>(p)));
    case Tag::Int32:
        return name + QLatin1Char(':') + numberText(static_cast<qint64>(readLe<qint32>(p)));
    case Tag::UInt32:
        return name + QLatin1Char(':') + numberText(static_cast<quint64>(readLe<quint32>(p)));
    case Tag::Int64:
        return name + QLatin1Char(':') + numberText(readLe<qint64>(p));
    case Tag::UInt64:
        return name + QLatin1Char(':') + numberText(readLe<quint64>(p));
    case Tag::Float:
        return name + QLatin1Char(':') + floatText(static_cast<double>(std::bit_cast<float>(readLe<quint32>(p))));
    case Tag::Double:
        return name + QLatin1Char(':') + floatText(std::bit_cast<double>(readLe<quint64>(p)));
    case Tag::Int8List:
    case Tag::ByteArray:
        // The bytes of a ByteArray are shown as signed numbers, so 0xFF appears as -1.
        return integerListText<qint8>(name, p + 4, count());
    case Tag::UInt8List:
        return integerListText<quint8>(name, p + 4, count());
    case Tag::Int16List:
        return integerListText<qint16>(name, p + 4, count());
    case Tag::UInt16List:
        return integerListText<quint16>(name, p + 4, count());
    case Tag::Int32List:
        return integerListText<qint32>(name, p + 4, count());
    case Tag::UInt32List:
        return integerListText<quint32>(name, p + 4, count());
    case Tag::Int64List:
        return integerListText<qint64>(name, p + 4, count());
    case Tag::UInt64List:
        return integerListText<quint64>(name, p + 4, count());
    case Tag::FloatList:
        return floatListText<quint32, float>(name, p + 4, count());
    case Tag::DoubleList:
        return floatListText<quint64, double>(name, p + 4, count());
    case Tag::ArgList: {
        ArgList nested;
        // The nested text brings its own "ArgList[" prefix, so the name is not added here. The
        // recursion ends with the nesting, each level working on its own copy of the bytes.
        if (getArgList(index, &nested))
            return nested.toString();
        // Only a list appended deeper than received bytes may nest ends up here.
        return name + QLatin1String("(") + QString::number(count()) + QLatin1String(" bytes)[..]");
    }
    case Tag::String:
        return name + QLatin1Char('[') + utf8(p) + QLatin1Char(']');
    case Tag::StringList: {
        QString text = name + QLatin1Char('[');
        const char *q = p + 4;
        // As in getStringList, the position moves on by the 4-byte length field plus the length of
        // each string.
        for (qint32 i = 0; i < count(); ++i) {
            if (i > 0)
                text += QLatin1String(", ");
            text += utf8(q);
            q += 4 + static_cast<qint64>(readLe<qint32>(q));
        }
        return text + QLatin1Char(']');
    }
    case Tag::Point:
    case Tag::Size:
        return name + QLatin1Char('[') + numberText(static_cast<qint64>(readLe<qint32>(p))) + QLatin1String(", ")
               + numberText(static_cast<qint64>(readLe<qint32>(p + 4))) + QLatin1Char(']');
    case Tag::Rect:
        // The last two of the four values are joined with an x, as in "Name[1, 2, 30x40]".
        return name + QLatin1Char('[') + numberText(static_cast<qint64>(readLe<qint32>(p))) + QLatin1String(", ")
               + numberText(static_cast<qint64>(readLe<qint32>(p + 4))) + QLatin1String(", ")
               + numberText(static_cast<qint64>(readLe<qint32>(p + 8))) + QLatin1Char('x')
               + numberText(static_cast<qint64>(readLe<qint32>(p + 12))) + QLatin1Char(']');
    default:
        return name;
    }
}

// Asks for the elements in ascending order, so the cursor makes each lookup a single step and the
// whole list is walked once. An empty list gives "ArgList[]".
QString ArgList::toString() const
{
    QString text = QStringLiteral("ArgList[");
    for (qsizetype i = 0; i < m_size; ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += elementToString(i);
    }
    text += QLatin1Char(']');
    return text;
}

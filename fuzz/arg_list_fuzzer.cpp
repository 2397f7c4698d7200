// Feeds arbitrary bytes to ArgList::fromByteArray. A buffer that parses must serialize to the same bytes,
// every element must be readable by the getter of its own tag (and by no other), and where every element has
// an exact appender, appending the decoded values must rebuild the same bytes. Parsed in two pieces, any buffer
// is judged as the whole is.
#include "arg_list.h"
#include "arg_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the element with every getter; only the one of its tag may succeed. Appends the decoded value to
// the rebuilt list and returns whether that re-encoding is exact for this tag.
bool walkElement(const ArgList &args, qsizetype i, ArgList *rebuilt)
{
    const ArgValueType type = args.typeAt(i);
    bool b;
    qint8 i8;
    qint16 i16;
    quint16 u16;
    qint32 i32;
    quint32 u32;
    qint64 i64;
    double d;
    QList<qint8> l8;
    QList<qint16> l16;
    QList<quint16> lu16;
    QList<qint64> l64;
    ArgList nested;
    QByteArray bytes;
    QString text;
    QStringList texts;
    QSize size;
    check(args.getBool(i, &b) == (type == ArgValueType::Bool));
    check(args.getInt8(i, &i8) == (type == ArgValueType::Int8));
    check(args.getInt16(i, &i16) == (type == ArgValueType::Int16));
    check(args.getUInt16(i, &u16) == (type == ArgValueType::UInt16));
    check(args.getInt32(i, &i32) == (type == ArgValueType::Int32));
    check(args.getUInt32(i, &u32) == (type == ArgValueType::UInt32));
    check(args.getInt64(i, &i64) == (type == ArgValueType::Int64));
    check(args.getDouble(i, &d) == (type == ArgValueType::Double));
    check(args.getInt8List(i, &l8) == (type == ArgValueType::Int8List));
    check(args.getInt16List(i, &l16) == (type == ArgValueType::Int16List));
    check(args.getUInt16List(i, &lu16) == (type == ArgValueType::UInt16List));
    check(args.getInt64List(i, &l64) == (type == ArgValueType::Int64List));
    // Nested bytes were validated with the outer list, so they parse again.
    check(args.getArgList(i, &nested) == (type == ArgValueType::ArgList));
    check(args.getByteArray(i, &bytes) == (type == ArgValueType::ByteArray));
    check(args.getString(i, &text) == (type == ArgValueType::String));
    check(args.getStringList(i, &texts) == (type == ArgValueType::StringList));
    check(args.getSize(i, &size) == (type == ArgValueType::Size));

    switch (type.value()) {
    case ArgValueType::Int8: rebuilt->appendInt8(i8); return true;
    case ArgValueType::Int16: rebuilt->appendInt16(i16); return true;
    case ArgValueType::UInt16: rebuilt->appendUInt16(u16); return true;
    case ArgValueType::Int32: rebuilt->appendInt32(i32); return true;
    case ArgValueType::UInt32: rebuilt->appendUInt32(u32); return true;
    case ArgValueType::Int64: rebuilt->appendInt64(i64); return true;
    case ArgValueType::Double: rebuilt->appendDouble(d); return true;
    case ArgValueType::Int8List: rebuilt->appendInt8List(l8); return true;
    case ArgValueType::Int16List: rebuilt->appendInt16List(l16); return true;
    case ArgValueType::Int64List: rebuilt->appendInt64List(l64); return true;
    case ArgValueType::ArgList: rebuilt->appendArgList(nested); return true;
    case ArgValueType::ByteArray: rebuilt->appendByteArray(bytes); return true;
    case ArgValueType::Size: rebuilt->appendSize(size); return true;
    default:
        // Bool bytes other than 0 and 1, malformed UTF-8, negative string-list counts and tags without
        // appenders do not come back byte for byte.
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Walked in two pieces, cut where the first byte says, the bytes are judged as the whole is.
    const qsizetype bound = input.size() / 4;
    ArgList whole;
    const bool isValid = ArgList::fromByteArray(input, &whole, bound);
    ArgList::CountedParse parse(bound);
    const qsizetype cut = size > 0 ? qsizetype(data[0] % (size + 1)) : 0;
    ArgList pieces;
    if (parse.walkArrived(QByteArrayView(input).first(cut)))
        check(parse.finish(input, &pieces) == isValid && pieces.size() == (isValid ? whole.size() : 0));
    else
        check(!isValid);

    ArgList args;
    if (!ArgList::fromByteArray(input, &args))
        return 0;
    check(args.toByteArray() == input);

    ArgList rebuilt;
    bool exact = true;
    for (qsizetype i = 0; i < args.size(); ++i)
        exact = walkElement(args, i, &rebuilt) && exact;
    check(!exact || rebuilt.toByteArray() == input);
    check(args.typeAt(args.size()) == ArgValueType::Invalid);
    check(!args.toString().isEmpty());

    ArgReader reader(input);
    check(!reader.hasError());
    check(!reader.toString().isEmpty());

    // Every element takes at least two bytes, so half the bytes never refuse; a bound below the outermost
    // elements always does.
    ArgList bounded;
    check(ArgList::fromByteArray(input, &bounded, input.size() / 2) && bounded.toByteArray() == input);
    check(args.isEmpty() || !ArgList::fromByteArray(input, &bounded, args.size() - 1));
    // Lookups backwards find what the walk forwards found.
    for (qsizetype i = args.size() - 1; i >= 0; --i)
        check(bounded.typeAt(i) == args.typeAt(i));

    ArgList copy = args;
    if (copy.removeAt(copy.size() / 2)) {
        ArgList reparsed;
        check(ArgList::fromByteArray(copy.toByteArray(), &reparsed));
        check(reparsed.size() == args.size() - 1);
    }
    return 0;
}

/*
 * Describes an argument list in one line of text for the log. argsLogText() walks the list and
 * joins what elementText() gives for each element by its type tag: the value for flags, numbers
 * and sizes, but only a count for text, bytes and lists. A length limit, tested between elements,
 * ends the walk early.
 */
#include "args_log_text.h"

namespace client_server_protocol {

namespace {

QString sized(const QString &name, qsizetype count, const char *unit)
{
    return name + QLatin1Char('(') + QString::number(count) + QLatin1Char(' ') + QLatin1String(unit)
           + QLatin1Char(')');
}

QString elementText(const ArgList &args, qsizetype i)
{
    const ArgValueType type = args.typeAt(i);
    const QString name = type.name();
    // Each case passes its own integer width. A qint8 is promoted to int, so it prints as a number
    // and not as a character; a double prints with six significant digits, 0.123456789 as
    // 0.123457.
    const auto number = [&name](auto value) { return name + QLatin1Char(':') + QString::number(value); };
    // The getters' results are not checked below, so every output starts with a defined value: one
    // left unwritten shows false or 0, and a size shows [-1, -1].
    bool b = false;
    qint8 i8 = 0;
    qint16 i16 = 0;
    quint16 u16 = 0;
    qint32 i32 = 0;
    quint32 u32 = 0;
    qint64 i64 = 0;
    double d = 0;
    QSize size;
    switch (type.value()) {
    case ArgValueType::Bool:
        args.getBool(i, &b);
        return name + (b ? QLatin1String(":true") : QLatin1String(":false"));
    case ArgValueType::Int8:
        args.getInt8(i, &i8);
        return number(i8);
    case ArgValueType::Int16:
        args.getInt16(i, &i16);
        return number(i16);
    case ArgValueType::UInt16:
        args.getUInt16(i, &u16);
        return number(u16);
    case ArgValueType::Int32:
        args.getInt32(i, &i32);
        return number(i32);
    case ArgValueType::UInt32:
        args.getUInt32(i, &u32);
        return number(u32);
    case ArgValueType::Int64:
        args.getInt64(i, &i64);
        return number(i64);
    case ArgValueType::Double:
        args.getDouble(i, &d);
        return number(d);
    case ArgValueType::Size:
        args.getSize(i, &size);
        return name + QStringLiteral("[%1, %2]").arg(size.width()).arg(size.height());
    case ArgValueType::ByteArray: {
        QByteArray bytes;
        args.getByteArray(i, &bytes);
        return sized(name, bytes.size(), "bytes");
    }
    case ArgValueType::String: {
        QString text;
        // The count is in UTF-16 units, so a character outside the basic plane counts as two.
        args.getString(i, &text);
        return sized(name, text.size(), "chars");
    }
    case ArgValueType::Int8List: {
        QList<qint8> values;
        args.getInt8List(i, &values);
        return sized(name, values.size(), "values");
    }
    case ArgValueType::Int16List: {
        QList<qint16> values;
        args.getInt16List(i, &values);
        return sized(name, values.size(), "values");
    }
    case ArgValueType::UInt16List: {
        QList<quint16> values;
        args.getUInt16List(i, &values);
        return sized(name, values.size(), "values");
    }
    case ArgValueType::Int64List: {
        QList<qint64> values;
        args.getInt64List(i, &values);
        return sized(name, values.size(), "values");
    }
    case ArgValueType::StringList: {
        QStringList values;
        args.getStringList(i, &values);
        return sized(name, values.size(), "values");
    }
    case ArgValueType::ArgList: {
        ArgList nested;
        // The nested list is only counted, not descended into, so deep nesting adds neither text
        // nor recursion.
        args.getArgList(i, &nested);
        return sized(name, nested.size(), "elements");
    }
    default:
        // A type without a case of its own still appears in the log, by name alone.
        return name;
    }
}

} // namespace

QString argsLogText(const ArgList &args)
{
    QString text = QStringLiteral("ArgList[");
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        // A list of many elements ends early, so that a hostile message cannot write a line of megabytes.
        if (text.size() > MaxArgsLogTextLength) {
            // Element i is not written yet, so it counts among the rest: stopping at i = 40 of 50
            // gives "... 10 more". The limit is tested before an element is added, so a text of
            // exactly 300 characters still takes another one.
            text += QStringLiteral("... %1 more").arg(args.size() - i);
            break;
        }
        text += elementText(args, i);
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace client_server_protocol

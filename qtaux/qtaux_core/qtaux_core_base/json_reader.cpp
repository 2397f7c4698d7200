/*
 * Parses one JSON document on construction and then answers path lookups on it. Each lookup goes
 * through valueAt, which has parsePath turn the path text into a flat list of keys and index texts
 * and then walks that list down from the root. readString turns the value found into text, and
 * readInt64 parses that text. They all append problems to the same error list and still return a
 * result, so a caller has to look at the errors before relying on what it read.
 */
#include "json_reader.h"

#include "number_util.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>

namespace {

// The test is ASCII only, so a member whose name holds a hyphen, a blank or an accented letter
// cannot be reached by a path.
bool isValidKey(const QString &key)
{
    // ^[A-Za-z_][A-Za-z0-9_]*$
    if (key.isEmpty())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// A number in its exact text: integers as they were written (Qt keeps them as 64-bit integers when they
// fit), other numbers in the shortest form that reads back as the same double.
QString jsonNumberText(const QJsonValue &value)
{
    const QVariant variant = value.toVariant();
    // An integer above 2^53 would lose digits as a double: 9007199254740993 would come out as
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

}  // namespace

JsonReader::JsonReader(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // m_root stays JSON null here, so a later lookup with a non-blank path adds its own error to
    // this one.
    if (document.isNull()) {
        m_errors.add(parseError.errorString());
        return;
    }
    if (document.isObject())
        m_root = document.object();
    else if (document.isArray())
        m_root = document.array();
    else
        m_errors.add(QStringLiteral("Object or array expected"));
}

// Splits at the dots first, then takes the indexes off each piece, so a.b[1][2] becomes a, b, 1,
// 2. The list is left empty on failure.
bool JsonReader::parsePath(const QString &path, QStringList *parts)
{
    parts->clear();
    // A blank path has no parts, and valueAt then returns the root itself.
    if (path.trimmed().isEmpty())
        return true;

    const auto fail = [&](const char *prefix) {
        m_errors.add(QLatin1String(prefix) + path);
        parts->clear();
        return false;
    };

    const QStringList pieces = path.split(QLatin1Char('.'));
    for (const QString &rawPiece : pieces) {
        QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            return fail("Empty path part encountered: ");

        QStringList indexes;
        // Brackets come off from the right, and prepend restores their written order. For b[2] the
        // size is 4 and open is 1, so mid(2, 1) cuts out the 2 and b remains. With text after the
        // bracket, as in b[2]c, the loop does not run and the key check refuses the piece.
        while (piece.endsWith(QLatin1Char(']'))) {
            const qsizetype open = piece.lastIndexOf(QLatin1Char('['));
            if (open < 0)
                return fail("Invalid path format, \"[\" expected: ");
            const QString indexText = piece.mid(open + 1, piece.size() - open - 2).trimmed();
            qint64 index = -1;
            if (!NumberUtil::parseInt64(indexText, &index) || index < 0)
                return fail("Positive integer expected: ");
            indexes.prepend(indexText);
            piece = piece.left(open).trimmed();
        }

        if (!piece.isEmpty()) {
            if (!isValidKey(piece))
                return fail("Invalid JSON key encountered: ");
            parts->append(piece);
        } else if (!parts->isEmpty()) {
            // Only the first piece may be a bare index, as in [0].name for a root array; a.[0] is
            // refused, while a[0] is accepted.
            return fail("Empty path part before array index: ");
        }
        parts->append(indexes);
    }
    return true;
}

QJsonValue JsonReader::valueAt(const QString &path)
{
    QStringList parts;
    if (!parsePath(path, &parts))
        return QJsonValue(QJsonValue::Null);

    QJsonValue current = m_root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // An index part is looked up as a plain member name here, so a[2] on an object reads its
        // member "2".
        if (current.isObject()) {
            current = current.toObject().value(part);
            continue;
        }
        // A member missing in the middle of a path ends here, because the undefined value is
        // neither an object nor an array.
        if (!current.isArray()) {
            m_errors.add(QStringLiteral("Cannot traverse further: ") + path);
            return QJsonValue(QJsonValue::Null);
        }
        const QJsonArray array = current.toArray();
        // The word is special for arrays only; on an object it was already looked up above as an
        // ordinary member.
        if (part == QLatin1String("length")) {
            if (i != parts.size() - 1) {
                m_errors.add(QStringLiteral("The \"length\" must be last part in path: ") + path);
                return QJsonValue(QJsonValue::Null);
            }
            return QJsonValue(static_cast<qint64>(array.size()));
        }
        bool ok = false;
        // parsePath accepts an index of up to 64 bits, but this conversion takes 32, so
        // b[3000000000] fails here, as does a key applied to an array.
        const int index = part.toInt(&ok, 10);
        if (!ok) {
            m_errors.add(QStringLiteral("Invalid index, integer expected: ") + path);
            return QJsonValue(QJsonValue::Null);
        }
        if (index < 0 || index >= array.size()) {
            m_errors.add(QStringLiteral("Index out of bounds: ") + path);
            return QJsonValue(QJsonValue::Null);
        }
        current = array.at(index);
    }
    return current;
}

// The mode matters only for strings and for null or missing values, which count alike as absent.
// Numbers and booleans come back as text in every mode.
QString JsonReader::readString(const QString &path, StringReadMode mode)
{
    const QJsonValue value = valueAt(path);
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    case QJsonValue::String: {
        const bool absent = !value.isString();
        switch (mode) {
        case NotBlank: {
            if (absent) {
                m_errors.add(QStringLiteral("The \"") + path + QStringLiteral("\" is required"));
                return QString(QLatin1String(""));
            }
            const QString trimmed = value.toString().trimmed();
            if (trimmed.isEmpty())
                m_errors.add(QStringLiteral("The \"") + path + QStringLiteral("\" cannot be blank"));
            return trimmed;
        }
        case Required:
            if (absent) {
                m_errors.add(QStringLiteral("The \"") + path + QStringLiteral("\" is required"));
                return QString(QLatin1String(""));
            }
            return value.toString();
        case Optional:
            return absent ? QString() : value.toString();
        }
        // Reached only with a mode outside the enum, since each case above returns.
        m_errors.add(QStringLiteral("Unhandled StringReadMode: ") + QString::number(static_cast<int>(mode)));
        return QString(QLatin1String(""));
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return jsonNumberText(value);
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    const QString text = QStringLiteral("Unexpected QJsonValue::Type: ") + QString::number(static_cast<int>(value.type()));
    qCritical().noquote() << text;
    m_errors.add(text);
    return QString(QLatin1String(""));
}

qint64 JsonReader::readInt64(const QString &path)
{
    // readString reports a failure through the error list, where errors of earlier reads remain,
    // so growth of the list, not hasErrors(), shows that this read failed.
    const qsizetype errorsBefore = m_errors.texts().size();
    const QString text = readString(path, NotBlank);
    if (m_errors.texts().size() != errorsBefore)
        return 0;
    qint64 number = 0;
    // A value such as true or 1.5 reads well as text and fails here, while the string "42" is
    // accepted like the number 42.
    if (!NumberUtil::parseInt64(text, &number)) {
        m_errors.add(QStringLiteral("Cannot parse qint64: \"") + text + QLatin1Char('"'));
        return 0;
    }
    return number;
}

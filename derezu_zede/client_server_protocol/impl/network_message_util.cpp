/*
 * Converts presence states, checksums, modification times, relations, pages and charts to bytes
 * and back. Presence states and times are packed as fixed-size little-endian records, while the
 * rest are ArgLists, nested where a value holds other values. Each reader fills local variables
 * and assigns its output as the last step, so a failed read leaves the caller's object as it was.
 * Writers and readers share no description of the layout, so a change to the order or width of a
 * field has to be made in both.
 */
#include "network_message_util.h"

#include "args_log_text.h"
#include "decoding_log.h"
#include "entity_list_reader.h"
#include "user_to_room_relation_set.h"

#include <QDebug>
#include <QtEndian>

using client_server_protocol::argsLogText;

namespace client_server_protocol_impl {

namespace {

// An 8-byte id followed by one byte of status.
constexpr qsizetype kPresenceRecordSize = 9;
// Two 8-byte integers, the id and then its time.
constexpr qsizetype kTimeRecordSize = 16;

bool parseArgs(const QByteArray &bytes, ArgList *args)
{
    if (!ArgList::fromByteArray(bytes, args)) {
        if (admitDecodingLine())
            qCritical() << "Cannot create args";
        return false;
    }
    return true;
}

// A relation list or a page list: each element a ByteArray holding one value, decoded in order. An element that
// is no ByteArray or that its decoder refuses fails the whole list, logged with the text of the whole list.
template <typename T>
bool decodeList(const QByteArray &bytes, QList<T> *out)
{
    // Parsed here rather than inside EntityListReader, so that the failure branch still has the
    // whole list to log.
    ArgList args;
    if (!parseArgs(bytes, &args))
        return false;
    QList<T> list;
    // Every element of a valid list is a ByteArray of at least five bytes: a list of other elements must not
    // reserve room for a value per element before its first element is refused.
    list.reserve(qMin(args.size(), bytes.size() / 5));
    QString readerText;
    const bool ok = EntityListReader::forEachElement(args, &readerText, [&list](const QByteArray &element) {
        T value;
        // T selects the overload that decodes a single element. That decoder logs its own failure,
        // and the list is logged after it.
        if (!NetworkMessageUtil::fromByteArray(element, &value))
            return false;
        list.append(value);
        return true;
    });
    // The reader's text is not logged; the dump of the arguments stands in for it, whichever way
    // the walk failed.
    if (!ok) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    *out = std::move(list);
    return true;
}

} // namespace

// Reads whole records only and has no failing case: 20 bytes give two records, and the last 2
// bytes are not read. Empty input gives an empty map.
bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QMap<qint64, PresenceStatus> *presenceStatuses)
{
    QMap<qint64, PresenceStatus> map;
    const char *data = bytes.constData();
    // The status byte goes through qint8 because plain char is unsigned on some platforms: 0xFF
    // has to read as -1 everywhere.
    for (qsizetype at = 0; at + kPresenceRecordSize <= bytes.size(); at += kPresenceRecordSize)
        map.insert(qFromLittleEndian<qint64>(data + at), PresenceStatus::fromInt(static_cast<qint8>(data[at + 8])));
    *presenceStatuses = std::move(map);
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const QMap<qint64, PresenceStatus> &presenceStatuses)
{
    // The buffer can start uninitialised because the loop writes every byte of it: 3 entries make
    // 27 bytes, filled 9 at a time.
    QByteArray bytes(presenceStatuses.size() * kPresenceRecordSize, Qt::Uninitialized);
    char *at = bytes.data();
    for (auto it = presenceStatuses.cbegin(); it != presenceStatuses.cend(); ++it, at += kPresenceRecordSize) {
        qToLittleEndian<qint64>(it.key(), at);
        // Only the low byte is stored, so a status survives the round trip only if its number lies
        // between -128 and 127.
        at[8] = static_cast<char>(it.value().toInt());
    }
    return bytes;
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QMap<qint64, QByteArray> *checksums)
{
    ArgList args;
    if (!parseArgs(bytes, &args))
        return false;
    // Keys and values alternate, so the count must be even. The check belongs here because
    // fromArgs() steps by two without testing the count: a list of 5 would leave its last key
    // without a value.
    if (args.size() % 2 != 0) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    return fromArgs(args, checksums);
}

bool NetworkMessageUtil::fromArgs(const ArgList &args, QMap<qint64, QByteArray> *checksums)
{
    QMap<qint64, QByteArray> map;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        qint64 key = 0;
        QByteArray value;
        // Even positions hold the keys and odd ones the checksums; one element of the wrong type
        // refuses the whole map.
        if (!args.getInt64(i, &key) || !args.getByteArray(i + 1, &value)) {
            if (admitDecodingLine())
                qCritical() << "Wrong args:" << argsLogText(args);
            return false;
        }
        map.insert(key, value);
    }
    *checksums = std::move(map);
    return true;
}

// Writes a flat list, not a list of pairs: two entries become four arguments, key, value, key,
// value, in ascending key order because QMap iterates that way.
ArgList NetworkMessageUtil::toArgs(const QMap<qint64, QByteArray> &checksums)
{
    ArgList args;
    for (auto it = checksums.cbegin(); it != checksums.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendByteArray(it.value());
    }
    return args;
}

QByteArray NetworkMessageUtil::toByteArray(const QMap<qint64, QByteArray> &checksums)
{
    return toArgs(checksums).toByteArray();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *lastModifiedTimes)
{
    // A partial record refuses the input: 40 bytes leave a remainder of 8. Empty bytes pass and
    // give an empty map.
    if (bytes.size() % kTimeRecordSize != 0) {
        if (admitDecodingLine())
            qCritical() << "Invalid byteArray.length():" << bytes.size();
        return false;
    }
    // A repeated key keeps its last value, as in the other map decoders.
    QMap<qint64, qint64> map;
    const char *data = bytes.constData();
    // The size is a multiple of 16 by now, so both 8-byte reads stay inside the data.
    for (qsizetype at = 0; at < bytes.size(); at += kTimeRecordSize)
        map.insert(qFromLittleEndian<qint64>(data + at), qFromLittleEndian<qint64>(data + at + 8));
    *lastModifiedTimes = std::move(map);
    return true;
}

// Sizes the buffer exactly, 16 bytes per entry, and fills it completely, which is what allows it
// to start uninitialised.
QByteArray NetworkMessageUtil::toByteArray(const QMap<qint64, qint64> &lastModifiedTimes)
{
    QByteArray bytes(lastModifiedTimes.size() * kTimeRecordSize, Qt::Uninitialized);
    char *at = bytes.data();
    for (auto it = lastModifiedTimes.cbegin(); it != lastModifiedTimes.cend(); ++it, at += kTimeRecordSize) {
        qToLittleEndian<qint64>(it.key(), at);
        qToLittleEndian<qint64>(it.value(), at + 8);
    }
    return bytes;
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, UserToRoomRelation *relation)
{
    ArgList args;
    if (!parseArgs(bytes, &args))
        return false;
    qint64 userId = 0;
    qint64 roomId = 0;
    QByteArray properties;
    // The positions are the order in which toByteArray() appends them: user, room, properties.
    // Arguments after the third are not looked at.
    if (!args.getInt64(0, &userId) || !args.getInt64(1, &roomId) || !args.getByteArray(2, &properties)) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    *relation = UserToRoomRelation(userId, roomId, UserToRoomRelationProperties::fromByteArray(properties));
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const UserToRoomRelation &relation)
{
    ArgList args;
    args.appendInt64(relation.userId());
    args.appendInt64(relation.roomId());
    args.appendByteArray(relation.properties().toByteArray());
    return args.toByteArray();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QList<UserToRoomRelation> *relations)
{
    return decodeList(bytes, relations);
}

QByteArray NetworkMessageUtil::toByteArray(const QList<UserToRoomRelation> &relations)
{
    // The explicit template argument fixes the type of the function pointer, which lets the
    // compiler pick the single-relation overload out of the toByteArray() set.
    return EntityListWriter::writeEntities<UserToRoomRelation>(relations, &NetworkMessageUtil::toByteArray);
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, EntityPage *page)
{
    ArgList args;
    if (!parseArgs(bytes, &args))
        return false;
    qint64 firstEntityId = 0;
    qint64 lastEntityId = 0;
    QByteArray checksum;
    // First id, last id and checksum, in the order the writer below uses. The ids are not compared
    // with each other here.
    if (!args.getInt64(0, &firstEntityId) || !args.getInt64(1, &lastEntityId) || !args.getByteArray(2, &checksum)) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    *page = EntityPage(firstEntityId, lastEntityId, checksum);
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const EntityPage &page)
{
    ArgList args;
    args.appendInt64(page.firstEntityId());
    args.appendInt64(page.lastEntityId());
    args.appendByteArray(page.checksum());
    return args.toByteArray();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, EntityPageList *pages)
{
    // decodeList() fills a QList, so the pages are gathered in one and wrapped only after all of
    // them have decoded.
    QList<EntityPage> list;
    if (!decodeList(bytes, &list))
        return false;
    *pages = EntityPageList(list);
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const EntityPageList &pages)
{
    return EntityListWriter::writeEntities<EntityPage>(pages, &NetworkMessageUtil::toByteArray);
}

// The outer list has four arguments: the target user, two blocks of time records and a relation
// list, which is itself a list of encoded relations. Arguments are fetched first and their
// contents decoded second, so a wrong outer shape is refused before any inner work.
bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, UsersToRoomsChart *chart)
{
    ArgList args;
    if (!parseArgs(bytes, &args))
        return false;
    qint64 targetUserId = 0;
    QByteArray userTimes;
    QByteArray roomTimes;
    QByteArray relationBytes;
    if (!args.getInt64(0, &targetUserId) || !args.getByteArray(1, &userTimes) || !args.getByteArray(2, &roomTimes)
        || !args.getByteArray(3, &relationBytes)) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    QMap<qint64, qint64> userIdToLastModified;
    QMap<qint64, qint64> roomIdToLastModified;
    QList<UserToRoomRelation> relations;
    // Stops at the first part that fails. The inner decoder has its own log line, and the one
    // below adds the chart that contained it.
    if (!fromByteArray(userTimes, &userIdToLastModified) || !fromByteArray(roomTimes, &roomIdToLastModified)
        || !fromByteArray(relationBytes, &relations)) {
        if (admitDecodingLine())
            qCritical() << "Wrong args:" << argsLogText(args);
        return false;
    }
    *chart = UsersToRoomsChart(targetUserId, userIdToLastModified, roomIdToLastModified,
                               UserToRoomRelationSet(relations));
    return true;
}

// The argument types choose the encodings: both maps use the 16-byte time records and the
// relations use the nested list, matching what the reader expects at positions 1 to 3.
QByteArray NetworkMessageUtil::toByteArray(const UsersToRoomsChart &chart)
{
    ArgList args;
    args.appendInt64(chart.targetUserId());
    args.appendByteArray(toByteArray(chart.userIdToLastModifiedPairs()));
    args.appendByteArray(toByteArray(chart.roomIdToLastModifiedPairs()));
    args.appendByteArray(toByteArray(chart.userToRoomRelations().relations()));
    return args.toByteArray();
}

} // namespace client_server_protocol_impl

/*
 * Turns accounts to be imported into argument lists and back, singly or as a list. A record holds
 * name, password, status, admin flag, properties and two lists of room ids, in that order. The
 * single reader accepts empty bytes as a null record, while the list reader refuses them. Both
 * assign their output only on success.
 */
#include "users_to_import_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

// The callers turn a false into a null request and log that; the records carry passwords, so nothing here
// logs their content.

namespace client_server_protocol_impl {

bool UsersToImportSerializer::fromByteArray(const QByteArray &bytes, UserToImport *userToImport)
{
    if (bytes.isEmpty()) {
        *userToImport = UserToImport();
        return true;
    }
    ArgReader reader(bytes);
    const QString userName = reader.readString();
    const QString password = reader.readString();
    const qint8 status = reader.readInt8();
    const bool isAdmin = reader.readBool();
    // The properties are nested: their own byte form travels as one element and is decoded only
    // after the check below.
    const QByteArray properties = reader.readByteArray();
    const QList<qint64> roomIds = reader.readInt64List();
    const QList<qint64> moderatedRoomIds = reader.readInt64List();
    if (reader.hasError())
        return false;
    *userToImport = UserToImport(userName, password, UserStatus::fromInt(status), isAdmin,
                                 UserProperties::fromByteArray(properties), FlatSet<qint64>(roomIds),
                                 FlatSet<qint64>(moderatedRoomIds));
    return true;
}

bool UsersToImportSerializer::fromByteArray(const QByteArray &bytes, QList<UserToImport> *usersToImport)
{
    // Records gather in a local list, so a failure at the third element leaves the caller's list
    // unchanged rather than holding two records.
    QList<UserToImport> list;
    // Filled for forEachElement but neither logged nor passed on.
    QString errorText;
    const bool ok = EntityListReader::forEachElement(bytes, &errorText, [&list](const QByteArray &element) {
        UserToImport userToImport;
        // The empty test has to come first: fromByteArray would return true for an empty element
        // and a null record would enter the list.
        if (element.isEmpty() || !fromByteArray(element, &userToImport))
            return false;
        list.append(userToImport);
        return true;
    });
    if (!ok)
        return false;
    *usersToImport = list;
    return true;
}

QByteArray UsersToImportSerializer::toByteArray(const UserToImport &userToImport)
{
    if (userToImport.isNull())
        return QByteArray();
    ArgList args;
    args.appendString(userToImport.userName());
    args.appendString(userToImport.password());
    args.appendInt8(static_cast<qint8>(userToImport.status().toInt()));
    args.appendBool(userToImport.isAdmin());
    args.appendByteArray(userToImport.properties().toByteArray());
    // Both id sets travel as plain lists; the reader builds sets from them again.
    args.appendInt64List(userToImport.roomIds().values());
    args.appendInt64List(userToImport.moderatedRoomIds().values());
    return args.toByteArray();
}

QByteArray UsersToImportSerializer::toByteArray(const QList<UserToImport> &usersToImport)
{
    // A null record is written as empty bytes, which the list reader refuses, so the list should
    // hold only real records.
    return EntityListWriter::writeEntities<UserToImport>(usersToImport, &UsersToImportSerializer::toByteArray);
}

} // namespace client_server_protocol_impl

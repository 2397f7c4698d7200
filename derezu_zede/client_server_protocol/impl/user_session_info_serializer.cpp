/*
 * Turns user session descriptions into argument lists and back, singly or as a list. The list
 * methods pass the single-record methods to the shared entity list helpers, so a record has the
 * same bytes in both places. A null description is written as empty bytes and read back as null.
 */
#include "user_session_info_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

namespace client_server_protocol_impl {

bool UserSessionInfoSerializer::fromByteArray(const QByteArray &bytes, UserSessionInfo *userSessionInfo)
{
    if (bytes.isEmpty()) {
        *userSessionInfo = UserSessionInfo();
        return true;
    }
    ArgReader reader(bytes);
    const QByteArray userSessionIdHash = reader.readByteArray();
    const qint64 createdUtcInMillis = reader.readInt64();
    const quint32 clientIpV4Address = reader.readUInt32();
    const qint8 clientType = reader.readInt8();
    if (reader.hasError()) {
        // A broken record is logged here with the reader's own text; noquote prints it without
        // added quotes or escapes.
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *userSessionInfo =
        UserSessionInfo(userSessionIdHash, createdUtcInMillis, clientIpV4Address, ClientType::fromInt(clientType));
    return true;
}

bool UserSessionInfoSerializer::fromByteArray(const QByteArray &bytes, UserSessionInfoList *userSessionInfos)
{
    // Empty elements succeed in the single reader, so a null description doesn't fail the list.
    return EntityListReader::readEntities<UserSessionInfo>(bytes, userSessionInfos,
                                                           &UserSessionInfoSerializer::fromByteArray);
}

QByteArray UserSessionInfoSerializer::toByteArray(const UserSessionInfo &userSessionInfo)
{
    // Without this check a null description would be written as four elements instead of the empty
    // form.
    if (userSessionInfo.isNull())
        return QByteArray();
    ArgList args;
    args.appendByteArray(userSessionInfo.userSessionIdHash());
    args.appendInt64(userSessionInfo.userSessionCreatedUtcInMillis());
    args.appendUInt32(userSessionInfo.clientIpV4Address());
    // One signed byte on the wire: client type numbers must fit -128 to 127.
    args.appendInt8(static_cast<qint8>(userSessionInfo.clientType().toInt()));
    return args.toByteArray();
}

QByteArray UserSessionInfoSerializer::toByteArray(const UserSessionInfoList &userSessionInfos)
{
    return EntityListWriter::writeEntities<UserSessionInfo>(userSessionInfos.userSessionInfos(),
                                                            &UserSessionInfoSerializer::toByteArray);
}

} // namespace client_server_protocol_impl

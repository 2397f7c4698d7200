#include "user_intercom_summary.h"

#include "to_string_builder.h"

UserIntercomSummary::UserIntercomSummary(qint64 userId, const FlatSet<qint64> &roomIdsToReceiveAudioFrom,
                                         const FlatSet<qint64> &roomIdsToStreamAudioTo,
                                         const FlatSet<qint64> &roomIdsToReceiveCameraFrom,
                                         const FlatSet<qint64> &roomIdsToStreamCameraTo)
    : m_isNull(false)
    , m_userId(userId)
    , m_roomIdsToReceiveAudioFrom(roomIdsToReceiveAudioFrom)
    , m_roomIdsToStreamAudioTo(roomIdsToStreamAudioTo)
    , m_roomIdsToReceiveCameraFrom(roomIdsToReceiveCameraFrom)
    , m_roomIdsToStreamCameraTo(roomIdsToStreamCameraTo)
{
}

QString UserIntercomSummary::toString() const
{
    static const QString className = QStringLiteral("UserIntercomSummary");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    builder.addInt64List(QStringLiteral("m_roomIdsToReceiveAudioFrom.list()"), m_roomIdsToReceiveAudioFrom.values());
    builder.addInt64List(QStringLiteral("m_roomIdsToStreamAudioTo.list()"), m_roomIdsToStreamAudioTo.values());
    builder.addInt64List(QStringLiteral("m_roomIdsToReceiveCameraFrom.list()"), m_roomIdsToReceiveCameraFrom.values());
    builder.addInt64List(QStringLiteral("m_roomIdsToStreamCameraTo.list()"), m_roomIdsToStreamCameraTo.values());
    return builder.toString();
}

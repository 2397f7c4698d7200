#include "user/user_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "random_util.h"
#include "user_engine.h"
#include "user_set.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>

namespace network_message_processor_impl {

User rebuiltUser(const User &stored, const QString &userName, const QString &passwordHash, const UserStatus &status,
                 bool isAdmin, const UserProperties &properties)
{
    return User(stored.userId(), userName, passwordHash, status, isAdmin, properties, stored.createdUtcMillis(),
                QDateTime::currentMSecsSinceEpoch());
}

QString changeUserErrorText(Engine *engine, qint64 userId, const UserEngine::UserChange &change)
{
    EngineResult<void> changed = engine->userEngine()->changeUser(userId, change);
    if (changed.refusal().reason() == EngineRefusal::Reason::UserNotFound && changed.refusal().entityId() == userId) {
        changed.takeRefusal();
        return EngineText::userNotFound(userId);
    }
    return QString();
}

bool isActiveAdmin(const User &user)
{
    return !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
}

bool isUserNameTakenIgnoringCase(Engine *engine, const QString &userName, qint64 exceptUserId)
{
    const UserSet users = engine->userEngine()->allUsers();
    for (const User &user : users.users()) {
        if (user.userId() != exceptUserId && user.userName().compare(userName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString userNameTakenText(const QString &userName)
{
    return QLatin1String("The \"") + userName + QLatin1String("\" username is already taken");
}

QString randomPasswordHex()
{
    return QString::fromLatin1(RandomUtil::randomBytes(16).toHex());
}

QString userPictureRefusal(const QByteArray &imageData)
{
    if (imageData.size() > kMaxUserPictureBytes)
        return QStringLiteral("The picture is larger than %1 bytes").arg(kMaxUserPictureBytes);
    QBuffer input;
    input.setData(imageData);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    if (reader.format().isEmpty())
        return QStringLiteral("The picture is not an image");
    const QSize size = reader.size();
    if (!size.isValid())
        return QStringLiteral("The picture is not an image");
    if (size.width() > kMaxUserPictureSide || size.height() > kMaxUserPictureSide)
        return QStringLiteral("The picture must be at most %1 pixels wide and high").arg(kMaxUserPictureSide);
    int bitsPerPixel = 32;
    if (reader.imageFormat() != QImage::Format_Invalid)
        bitsPerPixel = qMax(int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()), 1);
    if ((qint64(size.width()) * size.height() * bitsPerPixel + 7) / 8 > kMaxUserPictureDecodedBytes)
        return QStringLiteral("The picture has too many pixels");
    if (reader.read().isNull())
        return QStringLiteral("The picture is not an image");
    return QString();
}

} // namespace network_message_processor_impl

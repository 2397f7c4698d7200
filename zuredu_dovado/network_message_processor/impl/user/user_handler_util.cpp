/*
 * Shared steps of the handlers that change user records and pictures. Rebuilding and changing a
 * record go with checks that run before something is stored. The checks named "Refusal" hand back
 * an error text, and the empty text means that the value passes, so a caller tests isEmpty()
 * rather than a flag. Name checks read the users through the engine, while the profile and picture
 * checks work on their argument alone, which lets the picture check run on a pool thread.
 */
#include "user/user_handler_util.h"

#include "engine.h"
#include "engine_text.h"
#include "input_validators.h"
#include "name_folding.h"
#include "random_util.h"
#include "tesmar_display_name_input_validator.h"
#include "tesmar_user_name_input_validator.h"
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
    // The reason alone does not decide: the refusal must also name this userId, so a missing user
    // with another id goes to the log instead of being answered as this one.
    const EngineResult<void> changed = engine->userEngine()->changeUser(userId, change);
    // A missing user is the handler's to answer, unlogged; any other refusal is a fault.
    if (changed.refusal().reason() == EngineRefusal::Reason::UserNotFound && changed.refusal().entityId() == userId)
        return EngineText::userNotFound(userId);
    changed.refusal().log();
    return QString();
}

bool isUserNameTakenIgnoringCase(Engine *engine, const QString &userName, qint64 exceptUserId)
{
    const UserSet users = engine->userEngine()->allUsers();
    for (const User &user : users.users()) {
        // Skipping exceptUserId lets a user change only the case of its own name: "anna" may
        // become "Anna" unless another user holds either form.
        if (user.userId() != exceptUserId && user.userName().compare(userName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString userNameTakenText(const QString &userName)
{
    return TesmarUserNameInputValidator::taken(userName).errorText();
}

QString userPropertiesRefusal(const UserProperties &properties)
{
    // A list counts as its items written one a line, so that many short items cost as much as one long one.
    const QChar lineBreak = QLatin1Char('\n');
    // The order here decides which error the client sees when several fields are too long. Three
    // phone numbers of 10 characters count as 32, the two line breaks included.
    const QString fields[] = {
        properties.title(),
        properties.firstName(),
        properties.middleName(),
        properties.lastName(),
        properties.nickname(),
        properties.jobTitle(),
        properties.jobDepartment(),
        properties.jobDescription(),
        properties.phoneNumbers().join(lineBreak),
        properties.emailAddresses().join(lineBreak),
        properties.socialProfileUrls().join(lineBreak),
        properties.postalAddresses().join(lineBreak),
    };
    const ProfileFieldInputValidator validator;
    for (const QString &field : fields) {
        const InputValidationResult result = validator.validate(field);
        if (!result.isValid())
            return result.errorText();
    }
    return QString();
}

QString displayNameRefusal(Engine *engine, const User &stored, const User &changed)
{
    // A name that reads as before is no new claim: users whose names met before the rule keep their profiles
    // editable.
    const QString displayName = changed.displayName();
    // Both sides are folded, so a change that folding removes skips the validator as well.
    if (NameFolding::folded(displayName) == NameFolding::folded(stored.displayName()))
        return QString();
    const InputValidationResult result =
        TesmarDisplayNameInputValidator(engine, changed.userId()).validate(displayName);
    return result.isValid() ? QString() : result.errorText();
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
    // The buffer takes new data only while closed, so setData comes first. It is declared before
    // the reader, which keeps a pointer to it, and so outlives it.
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    if (reader.format().isEmpty())
        return QStringLiteral("The picture is not an image");
    const QSize size = reader.size();
    if (!size.isValid())
        return QStringLiteral("The picture is not an image");
    if (size.width() > kMaxUserPictureSide || size.height() > kMaxUserPictureSide)
        return QStringLiteral("The picture must be at most %1 pixels wide and high").arg(kMaxUserPictureSide);
    // 32 bits stand in when the reader cannot tell the pixel format before decoding. The lower
    // bound of 1 keeps a format reporting 0 bits from making every size pass.
    int bitsPerPixel = 32;
    if (reader.imageFormat() != QImage::Format_Invalid)
        bitsPerPixel = qMax(int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()), 1);
    // The qint64 factor matters: 10000 x 10000 at 32 bits is 3.2 billion bits, past the range of
    // int. Adding 7 rounds up to whole bytes. At 32 bits, 4096 x 4096 gives exactly 64 MiB and
    // passes, while 4096 x 4097 is refused.
    if ((qint64(size.width()) * size.height() * bitsPerPixel + 7) / 8 > kMaxUserPictureDecodedBytes)
        return QStringLiteral("The picture has too many pixels");
    // A valid header does not prove the rest: data cut short may fail only here. The decoded image
    // is dropped, as only the verdict is wanted.
    if (reader.read().isNull())
        return QStringLiteral("The picture is not an image");
    return QString();
}

} // namespace network_message_processor_impl

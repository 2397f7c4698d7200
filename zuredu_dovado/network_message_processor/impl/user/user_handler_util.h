#pragma once

// What the account handlers share: the rebuilt record of an update, the administrator test, name uniqueness that
// ignores letter case, temporary passwords and the check of picture bytes before they are stored.

#include "user.h"
#include "user_engine.h"

#include <QByteArray>
#include <QString>

class Engine;

namespace network_message_processor_impl {

// The stored user with the given fields in place of its own and the modification time set to now; id and
// creation time are kept.
User rebuiltUser(const User &stored, const QString &userName, const QString &passwordHash, const UserStatus &status,
                 bool isAdmin, const UserProperties &properties);

// Changes the stored user through the engine and answers the error text of the response: the missing user's
// text, answered unlogged since the client named the user; empty otherwise. Any other refusal the engine logs,
// and the answer has never shown it.
QString changeUserErrorText(Engine *engine, qint64 userId, const UserEngine::UserChange &change);

// Whether a user other than exceptUserId holds the name in any letter case. Names that differ only in case may
// exist from earlier times; new and changed names may not add to them.
bool isUserNameTakenIgnoringCase(Engine *engine, const QString &userName, qint64 exceptUserId = 0);
// The refusal text of such a name, the same as for an exact match.
QString userNameTakenText(const QString &userName);

// The validator's error for the first text field of the profile past its bound (a list counted as its items one a
// line); empty when all fit.
QString userPropertiesRefusal(const UserProperties &properties);

// The display-name validator's error when the change gives the user a display name that reads as another user's
// login or display name; empty when it does not, or when the name reads as it did before the change.
QString displayNameRefusal(Engine *engine, const User &stored, const User &changed);

// 16 random bytes as 32 lower-case hexadecimal characters.
QString randomPasswordHex();

// A picture a client may store: at most kMaxUserPictureBytes, in a format the server reads, of at most
// kMaxUserPictureSide pixels a side and kMaxUserPictureDecodedBytes once decoded, and it must decode. The empty
// text when it passes, the reason otherwise. The header is checked before anything is decoded, so a small file
// announcing a huge image is refused without allocating it.
inline constexpr qsizetype kMaxUserPictureBytes = qsizetype(8) * 1024 * 1024;
inline constexpr int kMaxUserPictureSide = 10000;
inline constexpr qint64 kMaxUserPictureDecodedBytes = qint64(64) * 1024 * 1024;
QString userPictureRefusal(const QByteArray &imageData);

} // namespace network_message_processor_impl

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The argon2id form of a stored password: its one parameter set, its text form and the hash itself. The text is
// the usual encoded argon2 string without its leading '$'; only the parameters below are accepted, so a stored
// form that asks for less work is refused instead of honoured.
class Argon2StoredForm
{
public:
    static constexpr quint32 kTimeCost = 2;
    static constexpr quint32 kMemoryKiB = 19456;
    static constexpr quint32 kParallelism = 1;
    static constexpr int kSaltBytes = 16;
    static constexpr int kHashBytes = 32;

    struct Parts {
        QByteArray salt;
        QByteArray hash;
    };

    // "argon2id$v=19$m=19456,t=2,p=1$": everything before the salt.
    static const QString &prefix();

    static QString encode(const QByteArray &salt, const QByteArray &hash);

    // The salt and hash of a text in exactly the form encode gives; otherwise nothing, with the reason (a short
    // fixed text that shows nothing of the stored form) in *reason.
    static std::optional<Parts> parse(QStringView text, const char **reason);

    // The kHashBytes-byte hash of secret with salt; empty when libargon2 fails (logged as critical).
    static QByteArray hash(const QByteArray &secret, const QByteArray &salt);
};

/*
 * Turns a salt and hash into the one accepted text form and back, and computes the hash with
 * libargon2. encode and parse share prefix(), built from the same constants that hash() passes on,
 * so a text with other parameters fails at the first comparison. parse then splits the rest at '$'
 * and has decodeField check each field.
 */
#include "argon2_stored_form.h"

#include <QDebug>

#include <argon2.h>

namespace {

bool isBase64Character(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/';
}

// Unpadded standard base64 of exactly expectedBytes bytes, in the one spelling encode gives: the round trip
// refuses padding, other alphabets and stray bits in the last character.
std::optional<QByteArray> decodeField(QStringView field, int expectedBytes)
{
    for (const QChar c : field) {
        if (!isBase64Character(c))
            return std::nullopt;
    }
    const QByteArray encoded = field.toLatin1();
    const QByteArray decoded = QByteArray::fromBase64(encoded);
    // Sixteen bytes take 22 characters, whose 132 bits leave 4 spare. Decoding drops those, so a
    // last character B reads like A; encoding again gives A and exposes the difference.
    if (decoded.size() != expectedBytes || decoded.toBase64(QByteArray::OmitTrailingEquals) != encoded)
        return std::nullopt;
    return decoded;
}

} // namespace

const QString &Argon2StoredForm::prefix()
{
    // Built once; initialisation of a local static is thread-safe, which matters because
    // PasswordStore hashes and checks on pool threads.
    static const QString text = QStringLiteral("argon2id$v=%1$m=%2,t=%3,p=%4$")
                                    .arg(int(ARGON2_VERSION_13))
                                    .arg(kMemoryKiB)
                                    .arg(kTimeCost)
                                    .arg(kParallelism);
    return text;
}

QString Argon2StoredForm::encode(const QByteArray &salt, const QByteArray &hash)
{
    return prefix() + QString::fromLatin1(salt.toBase64(QByteArray::OmitTrailingEquals)) + QLatin1Char('$')
        + QString::fromLatin1(hash.toBase64(QByteArray::OmitTrailingEquals));
}

// Writes *reason only on failure, so reason must point to a valid pointer.
std::optional<Argon2StoredForm::Parts> Argon2StoredForm::parse(QStringView text, const char **reason)
{
    const QString &expectedPrefix = prefix();
    if (!text.startsWith(expectedPrefix)) {
        *reason = text.startsWith(u"argon2id$") ? "other argon2id parameters" : "unknown form";
        return std::nullopt;
    }
    const QStringView rest = text.mid(expectedPrefix.size());
    const qsizetype separator = rest.indexOf(u'$');
    if (separator < 0) {
        *reason = "no hash field";
        return std::nullopt;
    }
    const std::optional<QByteArray> salt = decodeField(rest.left(separator), kSaltBytes);
    if (!salt) {
        *reason = "bad salt field";
        return std::nullopt;
    }
    // A further '$' would land in this field and be refused as a non-base64 character.
    const std::optional<QByteArray> hash = decodeField(rest.mid(separator + 1), kHashBytes);
    if (!hash) {
        *reason = "bad hash field";
        return std::nullopt;
    }
    return Parts{*salt, *hash};
}

QByteArray Argon2StoredForm::hash(const QByteArray &secret, const QByteArray &salt)
{
    QByteArray out(kHashBytes, Qt::Uninitialized);
    // libargon2 takes the time cost before the memory, the reverse of their order in the prefix.
    const int status = argon2id_hash_raw(kTimeCost, kMemoryKiB, kParallelism, secret.constData(), size_t(secret.size()),
                                         salt.constData(), size_t(salt.size()), out.data(), size_t(out.size()));
    if (status != ARGON2_OK) {
        qCritical() << "Password hashing failed:" << argon2_error_message(status);
        return QByteArray();
    }
    return out;
}

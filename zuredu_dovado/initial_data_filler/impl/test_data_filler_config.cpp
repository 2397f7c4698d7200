/*
 * Reads the JSON configuration of a run into a plain value object. The file loader passes the
 * bytes and the file's directory to the parser, logs the result and ends the process on failure,
 * while the parser only reports failure to its caller. Two helpers turn each key into a list or a
 * number and replace unusable values by defaults, so a value of the wrong type is not an error.
 */
#include "test_data_filler_config.h"

#include "file_util.h"
#include "to_string_builder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// On Unix, with the configuration in /etc/run, the entry names becomes /etc/run/names, while
// /data/names stays as it is. An element that is not a string counts as an empty entry, which
// gives the configuration directory with a trailing slash.
QStringList directories(const QJsonObject &root, const char *key, const QString &configDirPath)
{
    QStringList result;
    const QJsonValue value = root.value(QLatin1String(key));
    if (!value.isArray())
        return result;
    for (const QJsonValue element : value.toArray()) {
        const QString entry = element.isString() ? element.toString() : QString();
        result.append(QDir::isAbsolutePath(entry) ? entry : configDirPath + QLatin1Char('/') + entry);
    }
    return result;
}

// The values 2 and 2.0 both give 2; 2.5, 3000000000 and a quoted 2 give 0, which a caller cannot
// tell from a configured 0.
int integer(const QJsonObject &root, const char *key)
{
    const QJsonValue value = root.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour in C++.
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

} // namespace

TestDataFillerConfig TestDataFillerConfig::fromJsonConfigFile(const QString &filePath)
{
    QByteArray data;
    if (!FileUtil::readAll(filePath, &data)) {
        qCritical() << "Cannot read config file:" << filePath;
        std::exit(1);
    }
    TestDataFillerConfig config;
    QString errorText;
    // Passing the file's own directory makes relative entries resolve against the place of the
    // file rather than the working directory.
    if (!fromJson(data, QFileInfo(filePath).absolutePath(), &config, &errorText)) {
        qCritical().noquote() << "Json parse error: " + errorText;
        std::exit(1);
    }
    // Logged after parsing, so the line shows the values in effect, with defaults filled in and
    // directories resolved.
    qDebug().noquote() << config.toString();
    return config;
}

bool TestDataFillerConfig::fromJson(const QByteArray &json, const QString &configDirPath, TestDataFillerConfig *config,
                                    QString *errorText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // On failure only *errorText is written; *config keeps what it held.
    if (error.error != QJsonParseError::NoError) {
        *errorText = error.errorString();
        return false;
    }
    const QJsonObject root = document.object();
    // Every field is assigned from here on, so a reused *config keeps nothing from an earlier
    // call. A new key needs a line here and, to show up in the log, one in toString.
    config->m_charactersDirs = directories(root, "characters_dirs", configDirPath);
    config->m_publicRoomNamesDirs = directories(root, "public_room_names_dirs", configDirPath);
    config->m_textsDirs = directories(root, "texts_dirs", configDirPath);
    config->m_attachmentsDirs = directories(root, "attachments_dirs", configDirPath);
    config->m_totalNumberOfUsers = integer(root, "total_number_of_users");
    config->m_minUsersInPublicRoom = integer(root, "min_users_in_public_room");
    config->m_maxUsersInPublicRoom = integer(root, "max_users_in_public_room");
    config->m_numberOfPrivateRoomsPerUser = integer(root, "number_of_private_rooms_per_user");
    config->m_totalNumberOfPublicRooms = integer(root, "total_number_of_public_rooms");
    config->m_totalNumberOfTextMessages = integer(root, "total_number_of_text_messages");
    config->m_totalNumberOfAttachments = integer(root, "total_number_of_attachments");
    return true;
}

// Each label is the name of the field; the directories of a list are joined into one text, which
// is empty for an empty list.
QString TestDataFillerConfig::toString() const
{
    ToStringBuilder builder(QStringLiteral("TestDataFillerConfig"));
    const QString separator = QStringLiteral(", ");
    builder.add(QStringLiteral("m_charactersDirs"), m_charactersDirs.join(separator));
    builder.add(QStringLiteral("m_publicRoomNamesDirs"), m_publicRoomNamesDirs.join(separator));
    builder.add(QStringLiteral("m_textsDirs"), m_textsDirs.join(separator));
    builder.add(QStringLiteral("m_attachmentsDirs"), m_attachmentsDirs.join(separator));
    builder.add(QStringLiteral("m_totalNumberOfUsers"), QString::number(m_totalNumberOfUsers));
    builder.add(QStringLiteral("m_minUsersInPublicRoom"), QString::number(m_minUsersInPublicRoom));
    builder.add(QStringLiteral("m_maxUsersInPublicRoom"), QString::number(m_maxUsersInPublicRoom));
    builder.add(QStringLiteral("m_numberOfPrivateRoomsPerUser"), QString::number(m_numberOfPrivateRoomsPerUser));
    builder.add(QStringLiteral("m_totalNumberOfPublicRooms"), QString::number(m_totalNumberOfPublicRooms));
    builder.add(QStringLiteral("m_totalNumberOfTextMessages"), QString::number(m_totalNumberOfTextMessages));
    builder.add(QStringLiteral("m_totalNumberOfAttachments"), QString::number(m_totalNumberOfAttachments));
    return builder.toString();
}

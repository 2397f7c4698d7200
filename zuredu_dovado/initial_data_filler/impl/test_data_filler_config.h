#pragma once

#include <QString>
#include <QStringList>

// What a test-data run makes and from what: the operator's JSON file, read once at start-up.
//
// Every key may be missing; a missing key or a value of another JSON type gives the default (an empty list, 0).
// A directory entry is taken relative to the directory of the configuration file unless it is absolute; it is not
// normalised. A number counts only when it is integral and fits 32 bits.
class TestDataFillerConfig
{
public:
    TestDataFillerConfig() = default;

    // The configuration of the file. A file that cannot be read or is not JSON ends the process with exit status
    // 1 after one critical log line: a test-data run is an explicit operator request, and nothing has been
    // written yet.
    static TestDataFillerConfig fromJsonConfigFile(const QString &filePath);

    // The configuration of the JSON text, its relative directories taken from configDirPath. False, with the
    // parser's error text in *errorText, when the text is not JSON; a root that is not an object counts as an
    // empty object.
    static bool fromJson(const QByteArray &json, const QString &configDirPath, TestDataFillerConfig *config,
                         QString *errorText);

    const QStringList &charactersDirs() const { return m_charactersDirs; }
    const QStringList &publicRoomNamesDirs() const { return m_publicRoomNamesDirs; }
    const QStringList &textsDirs() const { return m_textsDirs; }
    const QStringList &attachmentsDirs() const { return m_attachmentsDirs; }
    int totalNumberOfUsers() const { return m_totalNumberOfUsers; }
    int minUsersInPublicRoom() const { return m_minUsersInPublicRoom; }
    int maxUsersInPublicRoom() const { return m_maxUsersInPublicRoom; }
    int numberOfPrivateRoomsPerUser() const { return m_numberOfPrivateRoomsPerUser; }
    int totalNumberOfPublicRooms() const { return m_totalNumberOfPublicRooms; }
    int totalNumberOfTextMessages() const { return m_totalNumberOfTextMessages; }
    int totalNumberOfAttachments() const { return m_totalNumberOfAttachments; }

    QString toString() const;

private:
    QStringList m_charactersDirs;
    QStringList m_publicRoomNamesDirs;
    QStringList m_textsDirs;
    QStringList m_attachmentsDirs;
    int m_totalNumberOfUsers = 0;
    int m_minUsersInPublicRoom = 0;
    int m_maxUsersInPublicRoom = 0;
    int m_numberOfPrivateRoomsPerUser = 0;
    int m_totalNumberOfPublicRooms = 0;
    int m_totalNumberOfTextMessages = 0;
    int m_totalNumberOfAttachments = 0;
};

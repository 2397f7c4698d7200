/*
 * Prepares a shuffled list of room names when the stage starts, then takes one name per item and
 * creates a room with random members. Members and their flags are drawn for each room separately,
 * and the relations go to the engine together with the room.
 */
#include "public_room_populator.h"

#include "directory_walker.h"
#include "engine.h"
#include "file_util.h"
#include "room.h"
#include "room_engine.h"
#include "string_util.h"
#include "test_data_filler_context.h"
#include "test_data_random_util.h"
#include "user_engine.h"
#include "user_set.h"
#include "user_to_room_relation_set.h"

#include <QDateTime>

#include <utility>

namespace initial_data_filler_impl {

PublicRoomPopulator::PublicRoomPopulator(TestDataFillerContext *context, QObject *parent)
    : Populator(context, parent)
{
    m_progressCounter = ProgressCounter(QStringLiteral("public rooms"), m_context->config().totalNumberOfPublicRooms());
}

void PublicRoomPopulator::prepare()
{
    m_pendingNames = loadPublicRoomNames();
}

QStringList PublicRoomPopulator::loadPublicRoomNames() const
{
    QStringList names;
    DirectoryWalker walker(m_context->config().publicRoomNamesDirs());
    for (QFileInfo entry = walker.next(); !entry.filePath().isEmpty(); entry = walker.next()) {
        if (entry.exists() && entry.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
            names += readLines(entry.absoluteFilePath());
    }
    // Doubling an empty list would never reach the total.
    if (names.isEmpty())
        return names;
    // Shuffled before the cut, so that with more names than rooms the ones kept are a random
    // choice.
    names = TestDataRandomUtil::shuffled(names);
    const int total = m_context->config().totalNumberOfPublicRooms();
    // A negative total skips this step and keeps each name as often as the files hold it.
    if (total >= 0) {
        // Doubles the list through a copy: 3 names for 10 rooms grow to 6, then 12, and are cut to
        // 10.
        while (names.size() < total)
            names += QStringList(names);
        names = names.first(total);
    }
    // Mixes the repeats, which the doubling left in the same sequence.
    return TestDataRandomUtil::shuffled(names);
}

QStringList PublicRoomPopulator::readLines(const QString &filePath)
{
    QByteArray data;
    if (!FileUtil::readAll(filePath, &data))
        return {};
    QStringList lines = StringUtil::splitLines(QString::fromUtf8(data));
    // A null string equals an empty one in Qt, so this drops the empty lines; a line of spaces
    // stays.
    lines.removeAll(QString());
    return lines;
}

UserSet PublicRoomPopulator::randomRoomMembers() const
{
    const UserSet users = engine()->userEngine()->allUsers();
    int min = m_context->config().minUsersInPublicRoom();
    int max = m_context->config().maxUsersInPublicRoom();
    if (min > max)
        std::swap(min, max);
    const int count = TestDataRandomUtil::randomCount(min, max);
    // With fewer users than wanted, the loop below could not end.
    if (users.users().size() < count)
        return users;
    UserSet members;
    // Counts the members collected, not the draws, so drawing a user twice does not make the room
    // smaller.
    while (members.users().size() < count)
        members.insert(users.users().at(TestDataRandomUtil::randomIndex(0, users.users().size())));
    return members;
}

void PublicRoomPopulator::createPublicRoom(const QString &roomName)
{
    RoomEngine *rooms = engine()->roomEngine();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Room room(rooms->nextRoomId(), RoomType::Public, roomName, RoomProperties(), now, now);
    const UserSet members = randomRoomMembers();
    UserToRoomRelationSet relations;
    for (const User &member : members.users()) {
        relations.insert(TestDataRandomUtil::randomizedRelation(
            UserToRoomRelation(member.userId(), room.roomId(), UserToRoomRelationProperties())));
    }
    // A room the engine refuses is logged; the other rooms go on.
    rooms->createRoom(room, relations).refusal().log();
}

void PublicRoomPopulator::createItem()
{
    createPublicRoom(m_pendingNames.takeFirst());
}

} // namespace initial_data_filler_impl

/*
 * Creates messages dated across the past year and spread unevenly over the rooms. For each item
 * the message counter fixes the creation time; the room, readers, parent, author and type are then
 * drawn, and the engine is asked to store the result. Two lists per room, recent top-level
 * messages and active discussions, carry state from one message to the next and decide which
 * messages get replies. The room ids are read once, in the constructor, so the rooms must exist
 * before the populator does.
 */
#include "text_message_populator.h"

#include "engine.h"
#include "random_util.h"
#include "room_engine.h"
#include "test_data_filler_context.h"
#include "test_data_random_util.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace initial_data_filler_impl {

namespace {

constexpr double kYearMsec = 365.0 * 24 * 3600 * 1000;
constexpr qint64 kWeekMsec = qint64(7) * 24 * 3600 * 1000;
constexpr qint64 kReadWithinMsec = qint64(3600) * 1000;

qint64 randomDelayWithinWeek()
{
    // Multiplying by the week and keeping the part above 32 bits scales the draw to 0 up to one
    // millisecond short of a week; the product stays below 2^62.
    return qint64((quint64(TestDataRandomUtil::random32()) * quint64(kWeekMsec)) >> 32);
}

// The list must not be empty, since index 0 would be read even then.
template <typename T>
T randomElement(const QList<T> &values)
{
    return values.at(TestDataRandomUtil::randomIndex(0, values.size()));
}

} // namespace

// The ids are shuffled because randomRoomId favours the front of the list; without that, the
// busiest rooms would follow the order in which the engine lists them.
TextMessagePopulator::TextMessagePopulator(TestDataFillerContext *context, QObject *parent)
    : Populator(context, parent)
    , m_roomIds(TestDataRandomUtil::shuffled(context->engine()->roomEngine()->allRooms().roomIds().values()))
{
    m_progressCounter =
        ProgressCounter(QStringLiteral("text messages"), m_context->config().totalNumberOfTextMessages());
}

TextMessagePopulator::~TextMessagePopulator() = default;

void TextMessagePopulator::prepare()
{
    m_textSource = std::make_unique<TextSource>(m_context->config().textsDirs());
}

bool TextMessagePopulator::isStageOver()
{
    // Without a room no message has a place.
    return m_roomIds.isEmpty() || m_textMessageCounter > m_context->config().totalNumberOfTextMessages();
}

void TextMessagePopulator::createItem()
{
    ++m_textMessageCounter;
    createTextMessage(m_textSource->nextText());
}

void TextMessagePopulator::createTextMessage(const QString &text)
{
    // With a total of 4 and the counter at 1, the message lies 0.75 of 365 days back, about 274
    // days.
    const int total = m_context->config().totalNumberOfTextMessages();
    const qint64 clock = QDateTime::currentMSecsSinceEpoch();
    // The k-th of total lies (1 - k / total) of a year back; without a total the message is dated now.
    const qint64 created =
        total > 0 ? qint64(double(clock) - (1.0 - double(m_textMessageCounter) / double(total)) * kYearMsec) : clock;
    // Each delay is added to the time before it, which keeps the order created, last edited, last
    // modified.
    qint64 lastEdited = created;
    if (RandomUtil::chance(0.2))
        lastEdited += randomDelayWithinWeek();
    qint64 lastModified = lastEdited;
    if (RandomUtil::chance(0.2))
        lastModified += randomDelayWithinWeek();
    const qint64 roomId = randomRoomId();

    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(lastEdited);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Reads fall within an hour of the creation but not after now: a message 10 minutes old gets
    // its reads within those 10 minutes. The lower bound of 1 leaves 0 as the only offset when no
    // time has passed.
    const qint64 readSpan = std::max<qint64>(1, std::min(kReadWithinMsec, now - created));
    TextMessageReadTimestamps readTimes;
    for (const qint64 memberId : engine()->userToRoomRelationEngine()->userIdsByRoomId(roomId)) {
        // About nine in ten members get a read time; the others have no entry.
        if (!RandomUtil::chance(0.1))
            readTimes.insert(memberId, created + TestDataRandomUtil::randomIndex(0, readSpan));
    }
    properties.setTextMessageReadTimestamps(readTimes);

    // 0 stands for no parent: about half of the messages do not try for one, and the others get 0
    // too when the pool they draw from is empty.
    const qint64 parentId = RandomUtil::chance(0.5) ? randomParentTextMessageId(roomId) : 0;
    const QList<qint64> authors = randomRoomMemberIds(roomId, 1, 1);
    // In a room without members the author is -1, and the message is still passed to the engine.
    const qint64 authorId = authors.isEmpty() ? -1 : authors.first();

    TextMessageEngine *messages = engine()->textMessageEngine();
    const qint64 textMessageId = messages->nextTextMessageId();
    TextMessageType type = TextMessageType::Regular;
    // Only messages without a parent are remembered, so replies attach to top-level messages
    // rather than to other replies. Issues are also made only here; a reply stays Regular.
    if (parentId == 0) {
        rememberTopLevelTextMessage(roomId, textMessageId);
        if (RandomUtil::chance(0.2)) {
            type = TextMessageType::Issue;
            properties.setIssueType(randomElement(IssueType::allValues().values()));
            properties.setIssueStatus(randomElement(IssueStatus::allValues().values()));
            properties.setIssueAssignees(FlatSet<qint64>(randomRoomMemberIds(roomId, 0, 5)));
        }
    }
    // A message the engine refuses is logged; the other messages go on.
    messages
        ->createTextMessage(TextMessage(textMessageId, authorId, roomId, parentId, type, TextMarkupType::TextPlain,
                                        text, properties, created, lastModified))
        .refusal()
        .log();
}

qint64 TextMessagePopulator::randomRoomId() const
{
    // Cubing the draw favours low indexes: u = 0.5 gives 0.125, index 125 of 1000, so about half
    // of the messages go to the first eighth of the rooms. The minimum guards against rounding up
    // to the size. The list must not be empty, which isStageOver ensures by ending the stage
    // without rooms.
    const double u = TestDataRandomUtil::randomUnit();
    const qsizetype index = qsizetype(double(m_roomIds.size()) * u * u * u);
    return m_roomIds.at(std::min(index, m_roomIds.size() - 1));
}

QList<qint64> TextMessagePopulator::randomRoomMemberIds(qint64 roomId, int min, int max) const
{
    QList<qint64> result;
    if (max < 1)
        return result;
    QList<qint64> pool = engine()->userToRoomRelationEngine()->userIdsByRoomId(roomId).values();
    if (pool.isEmpty())
        return result;
    const int count = TestDataRandomUtil::randomCount(min, max);
    // Each id taken leaves the pool, so it is not drawn again; a room with fewer members than
    // count gives all of them.
    for (int i = 0; i < count && !pool.isEmpty(); ++i)
        result.append(pool.takeAt(TestDataRandomUtil::randomIndex(0, pool.size())));
    return result;
}

void TextMessagePopulator::rememberTopLevelTextMessage(qint64 roomId, qint64 textMessageId)
{
    QList<qint64> &recent = m_recentTopLevelTextMessages[roomId];
    recent.append(textMessageId);
    // The oldest id goes first, so the list holds the latest top-level messages of the room.
    while (recent.size() > kMaxRecentTopLevelTextMessages)
        recent.removeFirst();
}

qint64 TextMessagePopulator::randomParentTextMessageId(qint64 roomId)
{
    const QList<qint64> recent = m_recentTopLevelTextMessages.value(roomId);
    const QList<qint64> discussions = m_activeDiscussions.value(roomId);
    // About one attempt in ten looks among the recent messages, the others among the active
    // discussions. The first discussion of a room can only come from the recent ones, as the other
    // list is still empty; until then most attempts return 0 and the message becomes top-level.
    const QList<qint64> &pool = RandomUtil::chance(0.1) ? recent : discussions;
    if (pool.isEmpty())
        return 0;
    qint64 parentId = randomElement(pool);
    // A discussion that has dropped out of the recent messages is not continued; a recent message
    // is drawn in its place and, if new, becomes active below.
    if (!recent.contains(parentId) && !recent.isEmpty())
        parentId = randomElement(recent);
    if (!discussions.contains(parentId)) {
        QList<qint64> &active = m_activeDiscussions[roomId];
        active.append(parentId);
        // The discussion that became active first is dropped, however many replies it has had.
        while (active.size() > kMaxActiveDiscussions)
            active.removeFirst();
    }
    return parentId;
}

} // namespace initial_data_filler_impl

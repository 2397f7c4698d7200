#pragma once

#include "populator.h"
#include "text_source.h"

#include <QHash>
#include <QList>

#include <memory>

namespace initial_data_filler_impl {

// The fourth stage: total_number_of_text_messages + 1 messages spread over the past year, most of them in the
// first rooms of a shuffled list, some answering running discussions, some top-level ones turned into issues,
// most of them read by most members within the hour.
class TextMessagePopulator : public Populator
{
    Q_OBJECT

public:
    TextMessagePopulator(TestDataFillerContext *context, QObject *parent);
    ~TextMessagePopulator() override;

    void createTextMessage(const QString &text);
    // A room of the shuffled list, the first ones far likelier than the last (index n * u^3).
    qint64 randomRoomId() const;
    // Between min and max distinct members of the room in the order drawn; none when max < 1.
    QList<qint64> randomRoomMemberIds(qint64 roomId, int min, int max) const;
    void rememberTopLevelTextMessage(qint64 roomId, qint64 textMessageId);
    // A top-level message to answer, or 0: mostly one whose discussion runs already.
    qint64 randomParentTextMessageId(qint64 roomId);

    // The rooms' recent top-level messages and running discussions, oldest first.
    const QHash<qint64, QList<qint64>> &recentTopLevelTextMessages() const { return m_recentTopLevelTextMessages; }
    const QHash<qint64, QList<qint64>> &activeDiscussions() const { return m_activeDiscussions; }

    static constexpr int kMaxRecentTopLevelTextMessages = 100;
    static constexpr int kMaxActiveDiscussions = 50;

protected:
    const char *stageLine() const override { return "### Creating text messages..."; }
    void prepare() override;
    bool isStageOver() override;
    void createItem() override;
    int timerIntervalMsec() const override { return 10; }
    bool logsProgressAfterDone() const override { return false; }

private:
    std::unique_ptr<TextSource> m_textSource;
    int m_textMessageCounter = 0;
    QHash<qint64, QList<qint64>> m_recentTopLevelTextMessages;
    QHash<qint64, QList<qint64>> m_activeDiscussions;
    QList<qint64> m_roomIds;
};

} // namespace initial_data_filler_impl

#pragma once

#include "populator.h"

#include <QList>
#include <QPair>
#include <QSet>

namespace initial_data_filler_impl {

// The second stage: private rooms between randomly paired users, about number_of_private_rooms_per_user for each.
class PrivateRoomPopulator : public Populator
{
    Q_OBJECT

public:
    using UserPair = QPair<qint64, qint64>;

    PrivateRoomPopulator(TestDataFillerContext *context, QObject *parent);

    // min(roomsPerUser * n / 2, n * (n - 1) / 2) distinct unordered pairs of distinct ids, the smaller id first.
    static QSet<UserPair> randomUserPairs(const QList<qint64> &userIds, int roomsPerUser);

protected:
    const char *stageLine() const override { return "### Creating private rooms..."; }
    void prepare() override;
    bool isStageOver() override { return m_pendingPairs.isEmpty(); }
    void createItem() override;

private:
    QList<UserPair> m_pendingPairs;
};

} // namespace initial_data_filler_impl

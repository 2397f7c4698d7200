#pragma once

#include "populator.h"

#include <QStringList>

class UserSet;

namespace initial_data_filler_impl {

// The third stage: total_number_of_public_rooms public rooms named from the lines of the name files, each with a
// random number of random members whose flags are set at random.
class PublicRoomPopulator : public Populator
{
    Q_OBJECT

public:
    PublicRoomPopulator(TestDataFillerContext *context, QObject *parent);

    // Exactly total_number_of_public_rooms names in a random order, repeated when the files hold fewer; none when
    // the files hold no name.
    QStringList loadPublicRoomNames() const;
    // The lines of the file that are not empty, untrimmed; none when the file cannot be read.
    static QStringList readLines(const QString &filePath);
    // Between min_users_in_public_room and max_users_in_public_room distinct users (all of them when there are
    // fewer); the bounds are taken the other way round when min exceeds max.
    UserSet randomRoomMembers() const;
    void createPublicRoom(const QString &roomName);

protected:
    const char *stageLine() const override { return "### Creating public rooms..."; }
    void prepare() override;
    bool isStageOver() override { return m_pendingNames.isEmpty(); }
    void createItem() override;
    bool logsProgressAfterDone() const override { return false; }

private:
    QStringList m_pendingNames;
};

} // namespace initial_data_filler_impl

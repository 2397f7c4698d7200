/*
 * Drives the stages as a chain of slots: starting one connects its done signal to the slot that
 * starts the next, and the last slot sets the finished flag. Nothing here waits, since start
 * returns once the first stage is prepared and its timer started. The order matters because later
 * stages read what earlier ones stored: rooms need users, and messages need rooms and their
 * members.
 */
#include "initial_test_data_filler.h"

#include "attachment_populator.h"
#include "private_room_populator.h"
#include "public_room_populator.h"
#include "test_data_filler_context.h"
#include "text_message_populator.h"
#include "user_populator.h"

#include <QDebug>

namespace initial_data_filler_impl {

InitialTestDataFiller::InitialTestDataFiller(TestDataFillerContext *context)
    : QObject(context)
    , m_context(context)
{
}

template <typename StagePopulator>
void InitialTestDataFiller::startStage(void (InitialTestDataFiller::*onDone)())
{
    // Created only when its turn comes, so a constructor may already read the results of earlier
    // stages, as TextMessagePopulator does with the room ids.
    auto *populator = new StagePopulator(m_context, this);
    connect(populator, &Populator::done, this, onDone);
    populator->startAndDeleteLaterWhenDone();
}

void InitialTestDataFiller::start()
{
    startStage<UserPopulator>(&InitialTestDataFiller::onUserPopulatorDone);
}

void InitialTestDataFiller::onUserPopulatorDone()
{
    startStage<PrivateRoomPopulator>(&InitialTestDataFiller::onPrivateRoomPopulatorDone);
}

void InitialTestDataFiller::onPrivateRoomPopulatorDone()
{
    startStage<PublicRoomPopulator>(&InitialTestDataFiller::onPublicRoomPopulatorDone);
}

void InitialTestDataFiller::onPublicRoomPopulatorDone()
{
    startStage<TextMessagePopulator>(&InitialTestDataFiller::onTextMessagePopulatorDone);
}

void InitialTestDataFiller::onTextMessagePopulatorDone()
{
    startStage<AttachmentPopulator>(&InitialTestDataFiller::onAttachmentPopulatorDone);
}

void InitialTestDataFiller::onAttachmentPopulatorDone()
{
    m_isFinished = true;
    qDebug() << "*** DONE ***";
}

} // namespace initial_data_filler_impl

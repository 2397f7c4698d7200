#include "engine_fixture.h"

#include "commit_gate.h"
#include "local_data_item_engine.h"
#include "server_property_engine.h"

#include <gtest/gtest.h>

namespace {

// The second announcement of every change, for the listeners that act outside the database: it comes once the
// turn's writes are committed, in the order of the turn, and never for writes that are rolled back.
class CommittedEngineEventTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        finishTurn();
        QObject::connect(m_engine, &Engine::committedEngineEvent, m_engine,
                         [this](const EngineEvent &event) { m_committed.record(event); });
    }

    // Two changes of different kinds, so that their order shows.
    void makeTwoChanges()
    {
        m_engine->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
        m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems({5, 6}, 7000);
    }

    EngineEventRecorder m_committed;
};

const QStringList kTwoChanges{QStringLiteral("ServerPropertyChangedEngineEvent"),
                              QStringLiteral("LocalDataItemCreatedEngineEvent")};

} // namespace

TEST_F(CommittedEngineEventTest, ComeOnceTheTurnCommitsInItsOrder)
{
    makeTwoChanges();
    EXPECT_EQ(events().names(), kTwoChanges) << "heard in the turn, as each change is made";
    EXPECT_TRUE(m_committed.isEmpty()) << "nothing is committed yet";

    finishTurn();
    EXPECT_EQ(m_committed.names(), kTwoChanges);
    // The copies carry what the changes carried, though the events of the turn died long ago.
    EXPECT_EQ(m_committed.texts(), events().texts());
}

TEST_F(CommittedEngineEventTest, AChangeMadeInAnswerToAnotherComesAfterIt)
{
    // A listener of the turn's own events writes in answer to the first change, while that change is announced.
    bool answered = false;
    QObject::connect(m_engine, &Engine::engineEvent, m_engine, [this, &answered](const EngineEvent &event) {
        if (answered || event.type() != EngineEventType::ServerPropertyChanged)
            return;
        answered = true;
        m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems({5, 6}, 7000);
    });
    m_engine->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
    finishTurn();
    EXPECT_EQ(m_committed.names(), kTwoChanges);
}

TEST_F(CommittedEngineEventTest, NeverComeForATurnThatIsRolledBack)
{
    makeTwoChanges();
    CommitGate::rollBack();
    finishTurn();
    EXPECT_TRUE(m_committed.isEmpty());

    // The next turn's changes come as usual.
    events().clear();
    makeTwoChanges();
    finishTurn();
    EXPECT_EQ(m_committed.names(), events().names());
    EXPECT_EQ(m_committed.size(), 2);
}

TEST_F(CommittedEngineEventTest, ComeDuringTheChangeWhenNothingIsHeld)
{
    m_engine->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
    // What the turn held is let go by hand while its transaction stays open: a change made now is not held.
    CommitGate::release();
    EXPECT_EQ(m_committed.size(), 1);
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems({5, 6}, 7000);
    EXPECT_EQ(m_committed.names(), kTwoChanges);
    finishTurn();
    EXPECT_EQ(m_committed.size(), 2) << "and none a second time at the commit";
}

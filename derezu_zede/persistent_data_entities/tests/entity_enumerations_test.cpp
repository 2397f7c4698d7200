/*
 * Checks how the enumeration wrappers turn numbers into values, what they list and name, and two
 * rules built on them: which user status changes are allowed and how permission layers combine.
 * The tests share no state.
 */
#include "entity_enumerations.h"

#include <gtest/gtest.h>

TEST(EntityEnumerations, FromIntMapsUnknownNumbersToTheCatchAll)
{
    EXPECT_EQ(UserStatus::fromInt(3), UserStatus(UserStatus::Suspended));
    EXPECT_EQ(RoomType::fromInt(2), RoomType(RoomType::Private));
    EXPECT_EQ(IssueStatus::fromInt(6), IssueStatus(IssueStatus::Backlog));
    EXPECT_EQ(TextMessageType::fromInt(1), TextMessageType(TextMessageType::Regular));
    EXPECT_EQ(TextMessageType::fromInt(256), TextMessageType(TextMessageType::Issue));
    // A number without a value of its own still has to give a usable one, negative numbers
    // included: -1 gives Normal here, and 9 gives Inherited below.
    EXPECT_EQ(TextMessagePriority::fromInt(-1), TextMessagePriority(TextMessagePriority::Normal));
    EXPECT_EQ(PermissionState::fromInt(9), PermissionState(PermissionState::Inherited));
    EXPECT_EQ(TextMarkupType::fromInt(5), TextMarkupType(TextMarkupType::TextLatex));
}

TEST(EntityEnumerations, NamesAndValueLists)
{
    EXPECT_EQ(UserStatus(UserStatus::DeletionInProgress).name(), "DeletionInProgress");
    EXPECT_EQ(TextMessageType(TextMessageType::Meeting).name(), "Meeting");
    EXPECT_EQ(IssueType(IssueType::MergeRequest).name(), "MergeRequest");
    EXPECT_EQ(IssueStatus::allValues().size(), 6);
    // fromInt reads 6 as Backlog, yet no listed status may carry 6 as its own number.
    for (const IssueStatus &status : IssueStatus::allValues())
        EXPECT_NE(status.toInt(), 6);
    EXPECT_TRUE(IssueStatus::allValues().contains(IssueStatus(IssueStatus::Declined)));
    EXPECT_EQ(IssueType::allValues().size(), 7);
    EXPECT_EQ(UserStatus::allValues().size(), 3);
    EXPECT_EQ(PermissionState::allValues().last(), PermissionState(PermissionState::Inherited));
}

TEST(EntityEnumerations, UserStatusTransitions)
{
    struct Case {
        UserStatus::Value from;
        UserStatus::Value to;
        bool allowed;
    };
    // Staying in the same status does not count as a change. A user in DeletionInProgress cannot
    // go straight to Active but can go to Suspended, from where Active is allowed. A target number
    // outside the enumeration, such as 7, is refused.
    const Case cases[] = {
        {UserStatus::Active, UserStatus::Suspended, true},
        {UserStatus::Active, UserStatus::Active, false},
        {UserStatus::Suspended, UserStatus::Active, true},
        {UserStatus::DeletionInProgress, UserStatus::Active, false},
        {UserStatus::DeletionInProgress, UserStatus::Suspended, true},
        {UserStatus::Suspended, UserStatus::DeletionInProgress, true},
        {UserStatus::DeletionInProgress, UserStatus::DeletionInProgress, false},
        {UserStatus::Active, static_cast<UserStatus::Value>(7), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserStatus(c.from).isTransitionAllowed(c.to), c.allowed) << int(c.from) << "->" << int(c.to);
}

TEST(EntityEnumerations, PermissionLayersKeepTheLastSettingThatIsNotInherited)
{
    const PermissionState denied(PermissionState::Denied);
    const PermissionState granted(PermissionState::Granted);
    const PermissionState inherited(PermissionState::Inherited);
    // The argument is the later layer. It wins unless it is Inherited, in which case the earlier
    // state stays, so Inherited, then Granted, then Inherited ends as Granted.
    EXPECT_EQ(granted.overriddenBy(denied), denied);
    EXPECT_EQ(denied.overriddenBy(inherited), denied);
    EXPECT_EQ(inherited.overriddenBy(inherited), inherited);
    EXPECT_EQ(inherited.overriddenBy(granted).overriddenBy(inherited), granted);
}

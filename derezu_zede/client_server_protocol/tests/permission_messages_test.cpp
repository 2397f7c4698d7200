/*
 * Exercises the messages that read, set and announce permission sets, checking their wire form,
 * debug text and error replies. Well-formed objects go through expectRoundTrip, while malformed
 * lists are built by hand with makeArgs, with stateMap and permissionMap supplying the bytes of a
 * set. Those bytes travel as one ByteArray element: after the request id in most messages, after
 * the user id in the personal request, and first in the changed events. Replies to the set
 * requests carry an error in that place, while replies to the read requests carry the set and no
 * error element.
 */
#include "arg_map.h"
#include "basic_global_permissions_changed_event.h"
#include "basic_global_permissions_request.h"
#include "basic_global_permissions_response.h"
#include "basic_private_room_permissions_changed_event.h"
#include "basic_private_room_permissions_request.h"
#include "basic_private_room_permissions_response.h"
#include "basic_public_room_permissions_changed_event.h"
#include "basic_public_room_permissions_request.h"
#include "basic_public_room_permissions_response.h"
#include "message_test_support.h"
#include "set_basic_global_permissions_request.h"
#include "set_basic_private_room_permissions_request.h"
#include "set_basic_public_room_permissions_request.h"
#include "set_personal_global_permissions_request.h"

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const PermissionState kDenied(PermissionState::Denied);
const PermissionState kGranted(PermissionState::Granted);

// Builder() starts with every permission Inherited, so the four of the seven left unset here stay
// that way and the set holds all three states at once.
GlobalPermissions mixedGlobal()
{
    return GlobalPermissions::Builder()
        .canCreatePrivateRoom(kGranted)
        .canChangePassword(kDenied)
        .canRenewWebApiAccessToken(kGranted)
        .build();
}

// This one starts from all granted, so the untouched permissions are Granted and the overrides
// bring in Denied and Inherited. A round trip that lost or swapped a state would show up.
RoomPermissions mixedRoom()
{
    return RoomPermissions::Builder(RoomPermissions::allGranted())
        .canSendTextMessagesInMainThread(kDenied)
        .canShareScreen(PermissionState::Inherited)
        .uiCanSeeUserPresenceStatuses(kDenied)
        .build();
}

// A permission map with the given (key, element) pairs; each element is a one-element list.
QByteArray permissionMap(const QList<std::pair<qint16, ArgList>> &pairs)
{
    ArgMap map;
    for (const auto &[key, value] : pairs)
        map.insert(key, value);
    return map.toByteArray();
}

// The states are raw numbers, not PermissionState values, so a test can write one that the type
// does not have: {4, 3} puts state 3 under key 4. Each number is wrapped in its one-element list
// before permissionMap builds the bytes.
QByteArray stateMap(const QList<std::pair<qint16, qint8>> &states)
{
    QList<std::pair<qint16, ArgList>> pairs;
    for (const auto &[key, state] : states)
        pairs.append({key, ArgMap::int8Value(state)});
    return permissionMap(pairs);
}

TEST(PermissionMessagesTest, RoundTrip)
{
    // A ResponseError made from a text has error code 1, and a default one has code 0 and means no
    // error. The loops below use both, since the two have different wire forms.
    const ResponseError refused(QStringLiteral("Permission denied."));
    const QList<GlobalPermissions> globals{GlobalPermissions(), GlobalPermissions::allGranted(),
                                           GlobalPermissions::allDenied(), mixedGlobal()};
    const QList<RoomPermissions> rooms{RoomPermissions(), RoomPermissions::allGranted(), RoomPermissions::allDenied(),
                                       mixedRoom()};

    // The id travels as an Int32 element, so 4294967295, with all 32 bits set, checks that it
    // comes back unsigned and not as -1.
    for (const quint32 id : {0u, 4294967295u}) {
        expectRoundTrip(BasicGlobalPermissionsRequest(id));
        expectRoundTrip(BasicPublicRoomPermissionsRequest(id));
        expectRoundTrip(BasicPrivateRoomPermissionsRequest(id));
        for (const ResponseError &error : {ResponseError(), refused}) {
            expectRoundTrip(SetBasicGlobalPermissionsResponse(id, error));
            expectRoundTrip(SetBasicPublicRoomPermissionsResponse(id, error));
            expectRoundTrip(SetBasicPrivateRoomPermissionsResponse(id, error));
            expectRoundTrip(SetPersonalGlobalPermissionsResponse(id, error));
        }
    }
    // The default set is included because it must survive as an explicit set of Inherited states:
    // a message carrying it is not null, and expectRoundTrip asserts that first.
    for (const GlobalPermissions &permissions : globals) {
        expectRoundTrip(BasicGlobalPermissionsResponse(4294967295u, permissions));
        expectRoundTrip(SetBasicGlobalPermissionsRequest(7, permissions));
        expectRoundTrip(BasicGlobalPermissionsChangedEvent(permissions));
        for (const qint64 userId : {kMinId, qint64(0), kMaxId})
            expectRoundTrip(SetPersonalGlobalPermissionsRequest(4294967295u, userId, permissions));
    }
    for (const RoomPermissions &permissions : rooms) {
        expectRoundTrip(BasicPublicRoomPermissionsResponse(1, permissions));
        expectRoundTrip(SetBasicPublicRoomPermissionsRequest(4294967295u, permissions));
        expectRoundTrip(BasicPublicRoomPermissionsChangedEvent(permissions));
        expectRoundTrip(BasicPrivateRoomPermissionsResponse(4294967295u, permissions));
        expectRoundTrip(SetBasicPrivateRoomPermissionsRequest(2, permissions));
        expectRoundTrip(BasicPrivateRoomPermissionsChangedEvent(permissions));
    }
}

// Every class that carries a permission set, checked against one list of permission bytes placed where the class
// expects its set.
template <typename Class>
void expectSetBytesRefused(const QByteArray &bytes, const QString &record, int criticalLines)
{
    // Requests and responses begin with the request id and events do not, so the bytes are placed
    // second or first. A class with another element in between, such as the personal request with
    // its user id, does not fit this layout and would be refused for the wrong reason.
    if constexpr (std::is_base_of_v<Request, Class> || std::is_base_of_v<Response, Class>)
        expectRefused<Class>(makeArgs(I32{1}, bytes), record, criticalLines);
    else
        expectRefused<Class>(makeArgs(bytes), record, criticalLines);
}

// The classes cannot be deduced from the arguments, so the caller lists them. The fold then runs
// one check per class, from left to right.
template <typename... Classes>
void expectRefusedByAll(const QByteArray &bytes, const QString &record, int criticalLines)
{
    (expectSetBytesRefused<Classes>(bytes, record, criticalLines), ...);
}

TEST(PermissionMessagesTest, MalformedListsAreRefused)
{
    // Each list in this block breaks one message in its own way: an element is missing, or has the
    // wrong type. None of them reaches the reader of the permission bytes, so a single critical
    // line is expected, the default of expectRefused.
    expectRefused<BasicGlobalPermissionsRequest>(ArgList());
    expectRefused<BasicPublicRoomPermissionsRequest>(makeArgs(I64{1}));
    expectRefused<BasicPrivateRoomPermissionsRequest>(makeArgs("1"));
    expectRefused<BasicGlobalPermissionsResponse>(makeArgs(I32{1}));
    expectRefused<BasicPublicRoomPermissionsResponse>(makeArgs(I32{1}, "map"));
    expectRefused<BasicPrivateRoomPermissionsResponse>(ArgList());
    expectRefused<SetBasicGlobalPermissionsRequest>(makeArgs(I32{1}));
    expectRefused<SetBasicPublicRoomPermissionsRequest>(makeArgs(I32{1}, I32{2}));
    // The set itself is well formed here, but it stands where the request id belongs.
    expectRefused<SetBasicPrivateRoomPermissionsRequest>(makeArgs(stateMap({{1, 1}})));
    expectRefused<BasicGlobalPermissionsChangedEvent>(ArgList());
    expectRefused<BasicPublicRoomPermissionsChangedEvent>(makeArgs(I32{1}));
    expectRefused<BasicPrivateRoomPermissionsChangedEvent>(makeArgs(QList<qint64>{}));
    expectRefused<SetPersonalGlobalPermissionsRequest>(makeArgs(I32{1}, I64{5}));
    // A user id sent as Int32.
    expectRefused<SetPersonalGlobalPermissionsRequest>(makeArgs(I32{1}, I32{5}, stateMap({{1, 1}})));
    expectRefused<SetBasicGlobalPermissionsResponse>(makeArgs(I32{1}));
    expectRefused<SetBasicPublicRoomPermissionsResponse>(makeArgs(I32{1}, "error"));
    expectRefused<SetBasicPrivateRoomPermissionsResponse>(ArgList());
    // Empty bytes are a valid "no error", so the refusal comes from the Int64 request id alone.
    expectRefused<SetPersonalGlobalPermissionsResponse>(makeArgs(I64{1}, QByteArray()));

    // Bytes that are no map: the set's reader says so, then the failure record.
    const auto refusedByAll = [](const QByteArray &bytes, const QString &readerLine) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // Two critical lines are expected per class, one from the reader of the set and one for
        // the failed message. The text of the reader's line is compared further down, for the
        // personal request.
        expectRefusedByAll<BasicGlobalPermissionsResponse, SetBasicGlobalPermissionsRequest,
                           BasicGlobalPermissionsChangedEvent, BasicPublicRoomPermissionsResponse,
                           SetBasicPublicRoomPermissionsRequest, BasicPublicRoomPermissionsChangedEvent,
                           BasicPrivateRoomPermissionsResponse, SetBasicPrivateRoomPermissionsRequest,
                           BasicPrivateRoomPermissionsChangedEvent>(bytes, QStringLiteral("Wrong args:"), 2);
        // The personal request needs a user id before the bytes, so it is decoded here directly.
        // The result is dropped because just the log matters: the reader's line and the failure
        // record must each appear once.
        LogCapture log;
        SetPersonalGlobalPermissionsRequest::fromArgs(makeArgs(I32{1}, I64{2}, bytes));
        EXPECT_EQ(log.count(QtCriticalMsg, readerLine), 1) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1);
    };
    // 06 opens an Int32, which needs four more bytes, and one follows. The length is passed
    // explicitly, so exactly these two bytes form the array.
    refusedByAll(QByteArray("\x06\x01", 2), QStringLiteral("ArgMap::fromByteArray failed"));
    // These bytes parse as a list, but the Int16 key is followed by an Int32 where a map needs a
    // ByteArray value.
    refusedByAll(makeArgs(I16{1}, I32{1}).toByteArray(), QStringLiteral("ArgMap::fromByteArray failed"));

    // A state that is none of Denied, Granted and Inherited never becomes one of them: the message is refused.
    for (const qint8 state : {qint8(3), qint8(-1), qint8(127)}) {
        // The cast makes the trace print a number; a qint8 would be streamed as a character.
        SCOPED_TRACE(int(state));
        // Key 1 holds a valid Granted, so this also shows that one bad state refuses the whole set
        // and that the good part is not kept.
        refusedByAll(stateMap({{1, 1}, {4, state}}), QStringLiteral("Unexpected intValue:"));
    }
    // So is a key that holds something other than an Int8 state.
    refusedByAll(permissionMap({{2, ArgMap::boolValue(true)}}), QStringLiteral("Unreadable permission under key"));
}

TEST(PermissionMessagesTest, AbsentKeysAreInherited)
{
    // Key 1 is canCreatePrivateRoom and key 4 is canChangePassword; state 1 is Granted and 0 is
    // Denied. The keys 2, 3, 5, 6 and 7 are absent and must read as Inherited.
    const SetBasicGlobalPermissionsRequest request =
        expectDecoded<SetBasicGlobalPermissionsRequest>(makeArgs(I32{3}, stateMap({{1, 1}, {4, 0}})));
    EXPECT_EQ(request.basicGlobalPermissions(),
              GlobalPermissions::Builder().canCreatePrivateRoom(kGranted).canChangePassword(kDenied).build());

    // Empty bytes are a map without keys; keys the set does not know are passed over, whatever they hold.
    EXPECT_EQ(expectDecoded<BasicGlobalPermissionsChangedEvent>(makeArgs(QByteArray())).basicGlobalPermissions(),
              GlobalPermissions());
    // Key 18 is canShareScreen. Keys 26 and -1 are unknown to the room set, and their states 9 and
    // 7 would refuse the message under a known key, so an unknown key has to be skipped before its
    // state is checked.
    const BasicPrivateRoomPermissionsChangedEvent event =
        expectDecoded<BasicPrivateRoomPermissionsChangedEvent>(makeArgs(stateMap({{18, 0}, {26, 9}, {-1, 7}})));
    EXPECT_EQ(event.basicPrivateRoomPermissions(), RoomPermissions::Builder().canShareScreen(kDenied).build());

    // The older form of the global set: two flags for the room creation permissions, the rest granted.
    const SetPersonalGlobalPermissionsRequest legacy = expectDecoded<SetPersonalGlobalPermissionsRequest>(
        makeArgs(I32{4}, I64{kMaxId}, makeArgs(false, true).toByteArray()));
    EXPECT_EQ(legacy.userId(), kMaxId);
    // The first flag, false, becomes a denied canCreatePrivateRoom. The second is true and so
    // cannot be told apart from the granted rest.
    EXPECT_EQ(legacy.personalGlobalPermissions(),
              GlobalPermissions::Builder(GlobalPermissions::allGranted()).canCreatePrivateRoom(kDenied).build());
}

TEST(PermissionMessagesTest, ReadResponsesCarryNoError)
{
    const QByteArray bytes = RoomPermissions::allDenied().toByteArray();
    const ArgList args = makeArgs(I32{9}, bytes);
    const BasicPublicRoomPermissionsResponse response = expectDecoded<BasicPublicRoomPermissionsResponse>(args);
    EXPECT_EQ(response.error(), ResponseError());
    EXPECT_EQ(response.basicPublicRoomPermissions(), RoomPermissions::allDenied());
    // Encoding again must give the same two elements, so no empty error element may be added after
    // the set.
    EXPECT_EQ(response.toArgs().toByteArray(), args.toByteArray());

    // A trailing element is ignored, even one that looks like an error.
    const ArgList errorAfter = makeArgs(I32{9}, bytes, makeArgs(I8{1}, "No.").toByteArray());
    // Three elements go in and two come out: the surplus one is not kept for the next encoding.
    EXPECT_EQ(expectDecoded<BasicPrivateRoomPermissionsResponse>(errorAfter).toArgs().toByteArray(),
              args.toByteArray());
    // Here the surplus element is an Int32, so its type plays no part either.
    EXPECT_EQ(expectDecoded<BasicGlobalPermissionsResponse>(makeArgs(I32{9}, QByteArray(), I32{0})).error(),
              ResponseError());
}

TEST(PermissionMessagesTest, WireBytes)
{
    // An Int8 state per key in ascending key order, each pair an Int16 key and a ByteArray holding the state.
    const QByteArray allInheritedGlobal = stateMap({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}});
    // A default set is not sent as empty bytes: all seven keys are written with state 2,
    // Inherited. Reading is more lenient, since it takes an absent key as Inherited too.
    EXPECT_EQ(SetPersonalGlobalPermissionsRequest(5, -2, GlobalPermissions()).toArgs().toByteArray(),
              makeArgs(I32{5}, I64{-2}, allInheritedGlobal).toByteArray());
    // 04 0100 is the Int16 key 1, 18 02000000 opens a ByteArray of two bytes, and 02 02 is an Int8
    // with the value 2. That makes 3 + 5 + 2 = 10 bytes for the first pair; fromHex skips the
    // spaces.
    EXPECT_EQ(allInheritedGlobal.left(10), QByteArray::fromHex("040100 1802000000 0202"));
    EXPECT_EQ(BasicGlobalPermissionsChangedEvent(GlobalPermissions::allGranted()).toArgs().toByteArray(),
              makeArgs(GlobalPermissions::allGranted().toByteArray()).toByteArray());
    // No error is written as an empty ByteArray, so the element is present even on success.
    EXPECT_EQ(SetBasicPublicRoomPermissionsResponse(6, ResponseError()).toArgs().toByteArray(),
              makeArgs(I32{6}, QByteArray()).toByteArray());
}

TEST(PermissionMessagesTest, Texts)
{
    const QString global = mixedGlobal().toString();
    // The texts below are built from this one, so its start is checked against a literal first.
    // Otherwise an empty or wrong set text would match itself on both sides.
    ASSERT_TRUE(global.startsWith(QStringLiteral("GlobalPermissions[m_canCreatePrivateRoom.name()=Granted, ")));
    const QString room = mixedRoom().toString();
    const QString inherited = RoomPermissions().toString();

    struct TextCase {
        QString text;
        QString expected;
    };
    // The texts differ in what they show: the set requests leave out the request id, a null read
    // response prints Null and still names its set, and a null set request prints just Null. The
    // rows fix each form, so a change to one toString has to be made here too.
    const TextCase cases[] = {
        {BasicGlobalPermissionsRequest(4294967295u).toString(),
         QStringLiteral("BasicGlobalPermissionsRequest[requestId()=4294967295]")},
        {BasicPrivateRoomPermissionsRequest().toString(), QStringLiteral("BasicPrivateRoomPermissionsRequest[Null]")},
        {SetBasicGlobalPermissionsRequest(77, mixedGlobal()).toString(),
         QStringLiteral("SetBasicGlobalPermissionsRequest[m_basicGlobalPermissions=") + global + QLatin1Char(']')},
        // The set, not the request id.
        {SetBasicPrivateRoomPermissionsRequest(77, mixedRoom()).toString(),
         QStringLiteral("SetBasicPrivateRoomPermissionsRequest[m_basicPrivateRoomPermissions=") + room
             + QLatin1Char(']')},
        {SetBasicPublicRoomPermissionsRequest().toString(),
         QStringLiteral("SetBasicPublicRoomPermissionsRequest[Null]")},
        {SetPersonalGlobalPermissionsRequest(77, 12, mixedGlobal()).toString(),
         QStringLiteral("SetPersonalGlobalPermissionsRequest[m_userId=12, m_personalGlobalPermissions=") + global
             + QLatin1Char(']')},
        {BasicPublicRoomPermissionsResponse(8, mixedRoom()).toString(),
         QStringLiteral("BasicPublicRoomPermissionsResponse[m_requestId=8, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_basicPublicRoomPermissions=")
             + room + QLatin1Char(']')},
        {BasicGlobalPermissionsResponse().toString(),
         QStringLiteral("BasicGlobalPermissionsResponse[Null, m_basicGlobalPermissions=")
             + GlobalPermissions().toString() + QLatin1Char(']')},
        {SetPersonalGlobalPermissionsResponse(3, ResponseError(QStringLiteral("No."))).toString(),
         QStringLiteral("SetPersonalGlobalPermissionsResponse[m_requestId=3, m_error=ResponseError[m_errorCode=1, "
                        "m_errorText=No.]]")},
        {SetBasicGlobalPermissionsResponse().toString(), QStringLiteral("SetBasicGlobalPermissionsResponse[Null]")},
        // The changed events print no null flag: even the null event names its (all Inherited) set.
        {BasicGlobalPermissionsChangedEvent(mixedGlobal()).toString(),
         QStringLiteral("BasicGlobalPermissionsChangedEvent[m_basicGlobalPermissions=") + global + QLatin1Char(']')},
        {BasicPrivateRoomPermissionsChangedEvent().toString(),
         QStringLiteral("BasicPrivateRoomPermissionsChangedEvent[m_basicPrivateRoomPermissions=") + inherited
             + QLatin1Char(']')},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
    // The text of this event does not reveal that it is null, so the flag is checked on its own.
    EXPECT_TRUE(BasicPrivateRoomPermissionsChangedEvent().isNull());
}

TEST(PermissionMessagesTest, ErrorFormsOfRefusedRequests)
{
    const ResponseError error(QStringLiteral("Permission denied."));
    struct Case {
        QSharedPointer<Response> response;
        NetworkMessageType::Value type;
    };
    // Each row pairs a set request with the type of its reply. createErrorResponse has to pick the
    // response class from the request it is given, and {} stands for a default set, which plays no
    // part in that choice.
    const Case cases[] = {
        {Response::createErrorResponse(SetBasicGlobalPermissionsRequest(1, {}), error),
         NetworkMessageType::SetBasicGlobalPermissionsResponse},
        {Response::createErrorResponse(SetBasicPublicRoomPermissionsRequest(1, {}), error),
         NetworkMessageType::SetBasicPublicRoomPermissionsResponse},
        {Response::createErrorResponse(SetBasicPrivateRoomPermissionsRequest(1, {}), error),
         NetworkMessageType::SetBasicPrivateRoomPermissionsResponse},
        {Response::createErrorResponse(SetPersonalGlobalPermissionsRequest(1, 5, {}), error),
         NetworkMessageType::SetPersonalGlobalPermissionsResponse},
    };
    for (const Case &c : cases) {
        // The pointer is empty when no error reply exists, so the loop must stop here before it is
        // dereferenced.
        ASSERT_TRUE(c.response);
        EXPECT_EQ(c.response->type(), c.type);
        EXPECT_EQ(c.response->requestId(), 1u);
        EXPECT_EQ(c.response->error(), error);
    }
    // The responses to the read requests have no place for an error, so there is nothing to create
    // and the result is empty.
    EXPECT_FALSE(Response::createErrorResponse(BasicGlobalPermissionsRequest(1), error));
    EXPECT_FALSE(Response::createErrorResponse(BasicPublicRoomPermissionsRequest(1), error));
    EXPECT_FALSE(Response::createErrorResponse(BasicPrivateRoomPermissionsRequest(1), error));
}

} // namespace

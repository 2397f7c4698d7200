// The forms of the shared message machinery that only some classes use: lenient trailing fields, the request text
// that starts from the request base text, and events without fields.
#include "message_fields.h"
#include "message_test_support.h"

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// A request with a required id list and a trailing flag read leniently (default true). It borrows a type number
// (texts are named after the type) and is not registered.
class LenientRequest : public Request
{
    // Stated first: the functions below deduce from it.
    static auto wireFields()
    {
        // Decoding, encoding and the debug text all work from this one list, so a field added here
        // reaches all three. The order of the entries is the order on the wire, after the request
        // id, and the quoted names appear in the text.
        return messageFields(MessageForm{.requestBaseText = true},
                             field<FieldPrint::Value, "m_ids">(&LenientRequest::m_ids),
                             field<FieldPrint::Value, "m_flag">(&LenientRequest::m_flag).lenient(true));
    }

public:
    // Makes a null request, as its text in the tests below shows; the constructor with an id makes
    // one that counts as present.
    LenientRequest()
        : Request(NetworkMessageType::UsersByUserIdsRequest)
    {
    }
    LenientRequest(quint32 requestId, const FlatSet<qint64> &ids, bool flag)
        : Request(NetworkMessageType::UsersByUserIdsRequest, requestId)
        , m_ids(ids)
        , m_flag(flag)
    {
    }

    bool flag() const { return m_flag; }

    static LenientRequest fromArgs(const ArgList &args)
    {
        return decodeMessage<LenientRequest>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
    }
    ArgList toArgs() const override { return encodeMessage(*this, wireFields()); }
    QString toString() const override { return describeMessage(*this, wireFields()); }

private:
    FlatSet<qint64> m_ids;
    // Differs from the lenient default on purpose of the test: a true after decoding can only have
    // come from lenient(true), not from this initial value.
    bool m_flag = false;
};

class EmptyEvent : public NetworkMessage
{
public:
    // With no fields to look at, the null flag is all that tells an empty event from one that was
    // received, so the default constructor sets it.
    EmptyEvent()
        : NetworkMessage(NetworkMessageType::DataSyncRequiredEvent, true)
    {
    }
    explicit EmptyEvent(bool isNull)
        : NetworkMessage(NetworkMessageType::DataSyncRequiredEvent, isNull)
    {
    }
    static EmptyEvent fromArgs(const ArgList &args)
    {
        // An empty field list asks nothing of the arguments, so decoding has nothing to fail on.
        return decodeMessage<EmptyEvent>(args, messageFields(), TESMAR_MESSAGE_SOURCE);
    }
    ArgList toArgs() const override { return encodeMessage(*this, messageFields()); }
    QString toString() const override { return describeMessage(*this, messageFields()); }
};

TEST(MessageFieldsTest, LenientTrailingFieldTakesItsDefaultWithoutFailing)
{
    struct Case {
        ArgList args;
        bool flag;
    };
    // A value of another type counts as absent: I8{0} gives the default true and is not converted
    // to false. A real false is kept, and what follows it is ignored.
    const Case cases[] = {
        {makeArgs(I32{1}, QList<qint64>{3, 1}), true},        // absent
        {makeArgs(I32{1}, QList<qint64>{3, 1}, I8{0}), true}, // of another type
        {makeArgs(I32{1}, QList<qint64>{3, 1}, false), false},
        {makeArgs(I32{1}, QList<qint64>{3, 1}, false, "surplus"), false},
    };
    for (const Case &c : cases) {
        LogCapture log;
        const LenientRequest request = LenientRequest::fromArgs(c.args);
        EXPECT_FALSE(request.isNull());
        EXPECT_EQ(request.flag(), c.flag);
        // Falling back to the default is normal for a lenient field, so it must leave no line in
        // the log.
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    // Fields before it are still required.
    expectRefused<LenientRequest>(makeArgs(I32{1}, true));
    // It is always written.
    EXPECT_EQ(LenientRequest(2, FlatSet<qint64>{5}, true).toArgs().toByteArray(),
              makeArgs(I32{2}, QList<qint64>{5}, true).toByteArray());
}

// The order the presence column allows: required fields first, and a field that comes with the next has one.
struct PresenceOrderProbe {
    qint64 first = 0;
    qint64 second = 0;

    template <FieldPresence A, FieldPresence B>
    static constexpr bool trails()
    {
        using First = MessageField<PresenceOrderProbe, qint64, MessageWire<qint64>, FieldPrint::Value, "m_first", A>;
        using Second = MessageField<PresenceOrderProbe, qint64, MessageWire<qint64>, FieldPrint::Value, "m_second", B>;
        // Only the types are examined; no message is built, which lets the order be checked at
        // compile time.
        return MessageFields<true, First, Second>::optionalFieldsTrail();
    }
};

TEST(MessageFieldsTest, OptionalFieldsOnlyTrail)
{
    using P = FieldPresence;
    // A wrong order stops the build instead of failing when the test runs.
    static_assert(PresenceOrderProbe::trails<P::Required, P::Optional>());
    static_assert(PresenceOrderProbe::trails<P::OptionalWithNext, P::Optional>());
    static_assert(PresenceOrderProbe::trails<P::Optional, P::Lenient>());
    // If a required field followed an optional one, leaving out the optional value would shift the
    // required one into its place.
    static_assert(!PresenceOrderProbe::trails<P::Optional, P::Required>());
    // A field that comes with the next cannot be last, as it has no next, and in the line below
    // its next must not be a required one.
    static_assert(!PresenceOrderProbe::trails<P::Required, P::OptionalWithNext>());
    static_assert(!PresenceOrderProbe::trails<P::OptionalWithNext, P::Required>());
}

TEST(MessageFieldsTest, RequestTextFromTheRequestBaseText)
{
    // The ids go in as {8, 3} and are printed as {3,8}: the set keeps them in ascending order.
    EXPECT_EQ(LenientRequest(4294967295u, FlatSet<qint64>{8, 3}, false).toString(),
              QStringLiteral("UsersByUserIdsRequest[m_requestId=4294967295, m_ids={3,8}, m_flag=false]"));
    // In a null request the word Null takes the place of the id, while the fields still follow
    // with their initial values.
    EXPECT_EQ(LenientRequest().toString(), QStringLiteral("UsersByUserIdsRequest[Null, m_ids={}, m_flag=false]"));
}

TEST(MessageFieldsTest, FailureRecordOfAHugeListStaysShort)
{
    // The first element is a String where the request id belongs, so decoding fails at the start
    // of a list of 100000 elements.
    ArgList args;
    for (int i = 0; i < 100000; ++i)
        args.appendString(QStringLiteral("x"));
    LogCapture log;
    EXPECT_TRUE(LenientRequest::fromArgs(args).isNull());
    ASSERT_EQ(log.criticalCount(), 1);
    const QString record = log.criticals().constFirst();
    EXPECT_TRUE(record.startsWith(QStringLiteral("Wrong args:"))) << record.toStdString();
    // Writing out the whole list would take at least one character per element, over 100000, so a
    // record this short must have been cut.
    EXPECT_LT(record.size(), 400) << record.toStdString();
    // The cut is marked at the end, so a reader of the log can tell a shortened list from a
    // complete one.
    EXPECT_TRUE(record.contains(QStringLiteral("more]"))) << record.toStdString();
}

TEST(MessageFieldsTest, EventWithoutFieldsDecodesFromAnyList)
{
    for (const ArgList &args : {ArgList(), makeArgs(I32{1})}) {
        const EmptyEvent event = EmptyEvent::fromArgs(args);
        EXPECT_FALSE(event.isNull());
        // The surplus element of the second list is not kept: the event writes an empty list
        // again.
        EXPECT_TRUE(event.toArgs().isEmpty());
    }
    EXPECT_EQ(EmptyEvent().toString(), QStringLiteral("DataSyncRequiredEvent[Null]"));
}

} // namespace

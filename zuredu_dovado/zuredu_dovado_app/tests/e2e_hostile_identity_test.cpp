// End to end, against the real program: who someone is and what exists, as a user who wants to pass for another or
// to learn what it may not see would try it. A display name that reads as another user's login or display name,
// once letter case, compatibility forms, spaces and invisible characters are set aside, is refused as a taken user
// name is; the web API answers a resource the caller may not see exactly as one that does not exist; and a profile
// field past its bound is refused before it is stored and sent to everyone.
#include "e2e_fixture.h"

#include "test_timing.h"

#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "set_user_profile_fields_request.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QProcess>

#include <functional>
#include <iostream>

using namespace client_server_protocol;

namespace {

void printFigure(const std::string &text)
{
    // std::endl flushes, so a figure is written out before the next step runs, even if that step
    // ends the program.
    std::cout << "figure: " << text << std::endl;
}

// One answer of the web API, taken with curl and the user's Basic credentials.
struct WebAnswer {
    int status = 0; // 0: none came
    QByteArray body;

    // For figures and failure messages only: at most 300 bytes of the body, with line breaks and
    // runs of blanks folded into one blank so the text stays on one line. Comparisons use the full
    // body.
    std::string describe() const { return (QByteArray::number(status) + ' ' + body.left(300).simplified()).toStdString(); }
};

// The helpers of the three cases. Changes go through the user's own connection and are read back
// through the administrator's, so a check sees what the server holds, not what the client sent. An
// empty error text stands for success throughout.
class E2eHostileIdentityTest : public E2eTeamFixture
{
protected:
    // The error text of the answer to a profile change of the client's own user; "no answer" when none came.
    static QString setOwnProfile(E2eClient &client, const UserProperties &fields)
    {
        const auto answer = client.call<SetUserProfileFieldsResponse>(
            SetUserProfileFieldsRequest(client.nextRequestId(), client.userId(), fields));
        // The fallback text is not empty, so a missing answer cannot pass for success where a case
        // expects QString().
        return answer ? answer->error().errorText() : QStringLiteral("no answer");
    }
    static QString setOwnNickname(E2eClient &client, const QString &nickname)
    {
        // A fresh set of properties, so the nickname is the only field given a value here.
        UserProperties fields;
        fields.setNickname(nickname);
        return setOwnProfile(client, fields);
    }

    // The user as the server stores it, read by the administrator; null when it is not found.
    User storedUser(qint64 userId)
    {
        const auto found = m_admin->call<UsersByUserIdsResponse>(
            UsersByUserIdsRequest(m_admin->nextRequestId(), FlatSet<qint64>{userId}));
        // Covers both no answer and an empty list, on which first() must not be called. The
        // default user returned then has no name, so callers that need a real one check for that.
        if (!found || found->users().users().isEmpty())
            return User();
        return found->users().users().first();
    }

    // Runs one curl process per request and blocks until it ends. The status is 0 and the body
    // empty when curl cannot start, does not end in time or gets no answer.
    WebAnswer web(const QString &userName, const QString &method, const QString &path)
    {
        QProcess curl;
        // curl takes whole seconds: a ceiling of 30000 ms becomes "30".
        const QString maxSeconds = QString::number(waitCeilingMs(30000) / 1000);
        QStringList arguments{QStringLiteral("-sk"),
                              QStringLiteral("--max-time"),
                              maxSeconds,
                              QStringLiteral("-u"),
                              userName + u':' + password(userName),
                              QStringLiteral("-X"),
                              method,
                              QStringLiteral("-w"),
                              QStringLiteral("\n%{http_code}")};
        // Each POST carries the same small JSON body, the read mark's too; GET and DELETE go
        // without one.
        if (method == QStringLiteral("POST"))
            arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                      << QStringLiteral("--data-raw") << QStringLiteral(R"({"content":"a look"})");
        arguments << QStringLiteral("https://127.0.0.1:%1/api/v1%2").arg(port()).arg(path);
        // The arguments go to curl as a list, with no shell between, so the quotes of the JSON and
        // the line break of the -w format need no escaping.
        curl.start(QStringLiteral("curl"), arguments);
        WebAnswer answer;
        // On a timeout the answer keeps its status of 0, and the destructor of QProcess kills a
        // curl that still runs.
        if (!E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, 40000))
            return answer;
        const QByteArray output = curl.readAllStandardOutput();
        // The -w format puts the status on a line of its own after the body, so "{}" with a 404
        // arrives as "{}\n404". The last line break is the one that counts, as the body may hold
        // others.
        const qsizetype lastLine = output.lastIndexOf('\n');
        answer.status = output.mid(lastLine + 1).toInt();
        // With no output lastLine is -1, and left(-1) would mean the whole array; qMax makes it an
        // empty body.
        answer.body = output.left(qMax<qsizetype>(lastLine, 0));
        return answer;
    }
};

TEST_F(E2eHostileIdentityTest, ADisplayNameThatReadsAsAnotherUsersNameIsRefusedAsATakenName)
{
    // Alice picks a display name of her own first; it is one bob may not take either.
    ASSERT_EQ(setOwnNickname(*m_alice, QStringLiteral("Captain Alice")), QString());
    // Taken before the attempts, to show after them that none was stored. It must not be empty:
    // two failed reads would otherwise compare equal.
    const QString bobsName = storedUser(m_bob->userId()).displayName();
    ASSERT_FALSE(bobsName.isEmpty());
    const struct {
        const char *label;
        QString nickname;
    } impostors[] = {
        {"the administrator's login name", QStringLiteral("admin")},
        {"in another letter case", QStringLiteral("Admin")},
        {"in full-width letters", QStringLiteral("\uFF41\uFF44\uFF4D\uFF49\uFF4E")},
        {"with a zero-width space inside", QStringLiteral("ad\u200Bmin")},
        {"with blanks around and a soft hyphen", QStringLiteral("  a\u00ADdmin ")},
        {"another user's display name, spaced and cased otherwise", QStringLiteral("captain\u00A0 ALICE")},
    };
    int refused = 0;
    for (const auto &impostor : impostors) {
        SCOPED_TRACE(impostor.label);
        const QString answer = setOwnNickname(*m_bob, impostor.nickname);
        // The name is quoted as it would be shown: trimmed, as display names are.
        EXPECT_EQ(answer, QStringLiteral("The \"%1\" username is already taken").arg(impostor.nickname.trimmed()));
        // Counts any error text, for the figure alone; the expectation above decides whether it
        // was the right one.
        if (!answer.isEmpty())
            ++refused;
    }
    printFigure(std::to_string(refused) + " of " + std::to_string(std::size(impostors)) + " impostor names refused");
    EXPECT_EQ(storedUser(m_bob->userId()).displayName(), bobsName);

    SCOPED_TRACE("names that only look alike in part, and the user's own login name, stay free");
    // This starts like "admin" but is a different name as a whole, so a check by prefix would fail
    // here.
    EXPECT_EQ(setOwnNickname(*m_bob, QStringLiteral("Admiral Bob")), QString());
    EXPECT_EQ(setOwnNickname(*m_bob, QStringLiteral("BOB")), QString());
    // The name is stored in the letter case given; folding serves the comparison only.
    EXPECT_EQ(storedUser(m_bob->userId()).displayName(), QStringLiteral("BOB"));
}

// Bob knocks twice at each door, with an id that exists and with one that does not, and the two
// answers must match in status and body.
TEST_F(E2eHostileIdentityTest, TheWebApiAnswersWhatTheCallerMayNotSeeAsWhatDoesNotExist)
{
    // A room of the administrator and alice, with a message and an attachment bob may not see.
    const qint64 room = createPublicRoom(*m_admin, QStringLiteral("Closed doors"), {m_alice->userId()});
    // Without real ids the hidden paths would be missing ones too, and the comparison would prove
    // nothing; hence the assertions on the room, the message and the attachment.
    ASSERT_GT(room, 0);
    const auto message = m_admin->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(m_admin->nextRequestId(), room, 0, TextMessageType::Regular,
                                 TextMarkupType::TextPlain, QStringLiteral("not for bob"), QByteArray()));
    ASSERT_TRUE(message && message->error().errorCode() == 0);
    const qint64 messageId = message->createdTextMessageId();
    const auto attachment = m_admin->call<CreateAttachmentResponse>(CreateAttachmentRequest(
        m_admin->nextRequestId(), room, messageId, QStringLiteral("plan.txt"), 10));
    ASSERT_TRUE(attachment && !attachment->attachment().isNull());
    const qint64 attachmentId = attachment->attachment().attachmentId();
    // Stands in for a room, a message and an attachment alike, so it must be the id of none of
    // them.
    const qint64 missing = 900000000;

    // The two paths of a door differ in the id alone. The order matters: the checks at the end
    // pick doors 0 and 2 by index, and both of those are GETs.
    const struct {
        const char *label;
        QString method;
        QString hiddenPath;
        QString missingPath;
    } doors[] = {
        {"an attachment", QStringLiteral("GET"), QStringLiteral("/attachments/%1").arg(attachmentId),
         QStringLiteral("/attachments/%1").arg(missing)},
        {"an attachment's file", QStringLiteral("GET"), QStringLiteral("/attachments/%1/plan.txt").arg(attachmentId),
         QStringLiteral("/attachments/%1/plan.txt").arg(missing)},
        {"a message's comments", QStringLiteral("GET"), QStringLiteral("/messages/%1/comments").arg(messageId),
         QStringLiteral("/messages/%1/comments").arg(missing)},
        {"a comment posted", QStringLiteral("POST"), QStringLiteral("/messages/%1/comments").arg(messageId),
         QStringLiteral("/messages/%1/comments").arg(missing)},
        {"a room's messages", QStringLiteral("GET"), QStringLiteral("/rooms/%1/messages").arg(room),
         QStringLiteral("/rooms/%1/messages").arg(missing)},
        {"a room's permissions", QStringLiteral("GET"), QStringLiteral("/room-permissions/%1").arg(room),
         QStringLiteral("/room-permissions/%1").arg(missing)},
        {"a message deleted", QStringLiteral("DELETE"), QStringLiteral("/messages/%1").arg(messageId),
         QStringLiteral("/messages/%1").arg(missing)},
        {"a read mark", QStringLiteral("POST"), QStringLiteral("/messages/%1/read").arg(messageId),
         QStringLiteral("/messages/%1/read").arg(missing)},
    };
    int alike = 0;
    for (const auto &door : doors) {
        SCOPED_TRACE(door.label);
        const WebAnswer hidden = web(QStringLiteral("bob"), door.method, door.hiddenPath);
        const WebAnswer absent = web(QStringLiteral("bob"), door.method, door.missingPath);
        printFigure(std::string(door.label) + ": hidden " + hidden.describe() + " | missing " + absent.describe());
        // Each status is checked by itself, since two requests that got no answer would also be
        // equal, with 0 and an empty body.
        EXPECT_EQ(hidden.status, 404) << hidden.describe();
        EXPECT_EQ(absent.status, 404) << absent.describe();
        // The whole bodies must match, so an error text that quoted the id asked for would fail
        // here.
        EXPECT_EQ(hidden.body.toStdString(), absent.body.toStdString());
        if (hidden.status == absent.status && hidden.body == absent.body)
            ++alike;
    }
    printFigure(std::to_string(alike) + " of " + std::to_string(std::size(doors)) + " doors answer alike");

    SCOPED_TRACE("alice, a member, still sees them");
    // Asked last, after bob's DELETE and POSTs on the same ids: the 404s above came from his lack
    // of access, and the attachment and the message are still there.
    EXPECT_EQ(web(QStringLiteral("alice"), QStringLiteral("GET"), doors[0].hiddenPath).status, 200);
    EXPECT_EQ(web(QStringLiteral("alice"), QStringLiteral("GET"), doors[2].hiddenPath).status, 200);
}

TEST_F(E2eHostileIdentityTest, AProfileFieldPastItsBoundIsRefusedAndNotStored)
{
    // The valid profile each case starts from; its job description is what must still be stored
    // after all the refusals.
    UserProperties kept;
    kept.setJobDescription(QStringLiteral("keeps the lights on"));
    ASSERT_EQ(setOwnProfile(*m_bob, kept), QString());

    const QString refusal = QStringLiteral("Must be max 65536 characters long");
    const qsizetype bound = 65536;
    // Each fill changes one field of a copy. Two halves of 32768 make just 65536 characters, which
    // a single text may have, and 100000 empty numbers have none, yet both are to be refused: the
    // entries of a list must count for more than their characters.
    const struct {
        const char *label;
        std::function<void(UserProperties &)> fill;
        QString answer;
    } cases[] = {
        {"a job description of 4 MB", [](UserProperties &p) { p.setJobDescription(QString(4000000, u'x')); },
         refusal},
        {"a job description one past the bound",
         [&](UserProperties &p) { p.setJobDescription(QString(bound + 1, u'x')); }, refusal},
        {"a first name past the bound", [&](UserProperties &p) { p.setFirstName(QString(bound + 1, u'y')); }, refusal},
        {"postal addresses that pass the bound together",
         [&](UserProperties &p) { p.setPostalAddresses({QString(bound / 2, u'a'), QString(bound / 2, u'b')}); },
         refusal},
        {"a hundred thousand empty phone numbers", [](UserProperties &p) { p.setPhoneNumbers(QStringList(100000)); },
         refusal},
    };
    int refused = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new copy each round, so an oversized field of one case cannot cause the refusal of the
        // next.
        UserProperties fields = kept;
        c.fill(fields);
        const QString answer = setOwnProfile(*m_bob, fields);
        EXPECT_EQ(answer, c.answer);
        if (!answer.isEmpty())
            ++refused;
    }
    printFigure(std::to_string(refused) + " of " + std::to_string(std::size(cases)) + " oversized profiles refused");
    EXPECT_EQ(storedUser(m_bob->userId()).properties().jobDescription(), kept.jobDescription());

    SCOPED_TRACE("a field of exactly the bound is stored");
    UserProperties full = kept;
    full.setJobDescription(QString(bound, u'z'));
    EXPECT_EQ(setOwnProfile(*m_bob, full), QString());
    // The size is read back as well, since an accepted text could have been cut short on its way
    // to the store.
    EXPECT_EQ(storedUser(m_bob->userId()).properties().jobDescription().size(), bound);
}

} // namespace

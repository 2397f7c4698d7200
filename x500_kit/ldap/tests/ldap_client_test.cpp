/*
 * Tests the directory client from outside, through its states, result handles and log. The first
 * group talks to a scripted server in the same process, which reads one request at a time and
 * sends back exact bytes, so stray ids, repeated cookies, silence and oversized messages can be
 * produced at will. The second runs against a real slapd, one instance shared by its suite, so a
 * test that changes entries has to leave the count as it was. Results arrive through the event
 * loop: a test starts an operation, waits with waitUntil for a state, then checks entries, codes
 * and the number of state changes.
 */
#include "asn1_length.h"
#include "hex_bytes.h"
#include "impl/ldap_client_impl.h"
#include "impl/ldap_message.h"
#include "ldap_client.h"

#include "log_capture.h"
#include "scripted_directory.h"
#include "slapd_server.h"
#include "test_timing.h"

#include <QAbstractSocket>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>

using namespace ldap_impl;

namespace {

// The presence filter keeps entries without a uid out of the answer, so the number of results
// equals the number of people under the base. A sizeLimit of 0 means no limit, and the 30 is the
// time limit sent along with the search.
LdapSearchParameters everyone(const QString &base = QString::fromLatin1(SlapdServer::PeopleDn), qint32 sizeLimit = 0)
{
    return LdapSearchParameters(base, LdapSearchScope::WholeSubtree, LdapDerefAliases::DerefAlways, sizeLimit, 30,
                                false, QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter("uid")), {"uid"});
}

// Starts each test with a client connected to the scripted server without TLS, but not yet bound,
// since several tests look at the bind itself or at what is refused before it. Tests that need a
// bound client call bind() first.
class LdapClientScriptedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cast gives the tests the implementation's own type, through which they shorten the
        // answer time-out and lower the search limits.
        m_client = static_cast<LDAPClientImpl *>(LdapClient::create(&m_parent));
        m_client->connect(QStringLiteral("127.0.0.1"), m_directory.port(), false);
        ASSERT_TRUE(waitUntil([this] { return m_client->state() == LdapClient::Connected; }));
    }

    // Plays both sides of a successful bind: takes the request from the server, then answers it
    // under the request's own id with code 0. A failed ASSERT leaves just this helper, not the
    // calling test.
    void bind()
    {
        m_client->bind(QStringLiteral("cn=x"), QStringLiteral("pw"));
        const ScriptedDirectory::Request request = m_directory.next();
        ASSERT_EQ(request.type, LDAPMessage::BindRequest);
        m_directory.send(ScriptedDirectory::response(LDAPMessage::BindResponse, request.id, 0));
        ASSERT_TRUE(waitUntil([this] { return m_client->state() == LdapClient::Bound; }));
    }

    // Owns the client. Members are destroyed in reverse order, so the scripted server goes first
    // and the client is deleted after it, with this parent.
    QObject m_parent;
    ScriptedDirectory m_directory;
    LDAPClientImpl *m_client = nullptr;
};

TEST_F(LdapClientScriptedTest, BindTakesOnlyTheAnswerWithItsOwnId)
{
    LogCapture log;
    // The spy starts after the connection is up, so it counts just what the bind causes.
    QSignalSpy spy(m_client, &LdapClient::stateChanged);
    m_client->bind(QStringLiteral("cn=x"), QStringLiteral("pw"));
    const ScriptedDirectory::Request request = m_directory.next();
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("without TLS")));
    // The success under a foreign id goes first on purpose. Were it taken, the state would pass
    // through Bound and the spy would count more than the single change to BindFailed.
    m_directory.send(ScriptedDirectory::response(LDAPMessage::BindResponse, request.id + 5, 0));
    m_directory.send(ScriptedDirectory::response(LDAPMessage::BindResponse, request.id, 49));
    ASSERT_TRUE(waitUntil([this] { return m_client->state() == LdapClient::BindFailed; }));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("LDAP bind error, result: m_code=InvalidCredentials (49)")));
}

TEST_F(LdapClientScriptedTest, EmptyPasswordFailsTheBindWithoutSendingIt)
{
    m_client->bind(QStringLiteral("cn=x"), QString());
    EXPECT_EQ(m_client->state(), LdapClient::Connected); // on the next turn, not inside the caller
    // Nothing can follow a failed bind on this connection to show the order of what reaches the directory; but a
    // request is written into the socket inside the call that sends it, and the socket holds none.
    const auto *socket = m_client->findChild<QAbstractSocket *>();
    // The socket is looked up among the client's descendants. A null here would make the byte
    // check below meaningless, hence the fatal assertion.
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->bytesToWrite(), 0);
    ASSERT_TRUE(waitUntil([this] { return m_client->state() == LdapClient::BindFailed; }));
    EXPECT_FALSE(m_directory.hasUnreadBytes());
}

TEST_F(LdapClientScriptedTest, WrongStatesAndEmptyValuesSendNothing)
{
    // The client is connected but not bound here, and both calls return null instead of a handle.
    // A caller therefore has to check the pointer before it waits on it.
    EXPECT_EQ(m_client->search(everyone()), nullptr);
    EXPECT_EQ(m_client->deleteEntry(QStringLiteral("cn=x")), nullptr);
    bind();
    LogCapture log;
    // One attribute without values is enough to refuse the whole add, even though cn has one; the
    // log names the attribute at fault, sn.
    EXPECT_EQ(m_client->add(QStringLiteral("cn=x"), {LdapAttribute("cn", {"x"}), LdapAttribute("sn", {})}), nullptr);
    EXPECT_EQ(log.singleCritical(),
              QStringLiteral("Can't do LDAP Add operation with empty LdapAttribute values, LdapAttribute name: sn"));
    // The rule holds for modify too, even for operation 1, delete, with an empty value list.
    EXPECT_EQ(m_client->modify(QStringLiteral("cn=x"), {LdapModifyOption(1, LdapAttribute("mail", {}))}), nullptr);
    // One connection keeps the order of the requests: the next one the directory reads is the one sent now.
    EXPECT_NE(m_client->deleteEntry(QStringLiteral("cn=y")), nullptr);
    EXPECT_EQ(m_directory.next().type, LDAPMessage::DelRequest);
    EXPECT_FALSE(m_directory.hasUnreadBytes());
}

TEST_F(LdapClientScriptedTest, AnswersReachTheirHandlesByIdAndPagesFollowTheCookie)
{
    bind();
    // Two searches run at once on one connection. Their ids follow each other, which lets the test
    // tell the two requests apart and predict the id of the next page.
    LdapSearchResults *first = m_client->search(everyone());
    LdapSearchResults *second = m_client->search(everyone());
    const ScriptedDirectory::Request a = m_directory.next();
    const ScriptedDirectory::Request b = m_directory.next();
    EXPECT_EQ(b.id, a.id + 1);
    QSignalSpy firstSpy(first, &LdapSearchResults::stateChanged);
    QSignalSpy secondSpy(second, &LdapSearchResults::stateChanged);

    // Interleaved, in one write; an entry of an id nobody asked for is ignored.
    m_directory.send(ScriptedDirectory::entry(b.id, "cn=b1") + ScriptedDirectory::entry(a.id, "cn=a1")
                     + ScriptedDirectory::entry(99, "cn=stray")
                     + ScriptedDirectory::response(LDAPMessage::SearchResultDone, a.id, 0,
                                                   ScriptedDirectory::pagedCookie("next"))
                     + ScriptedDirectory::response(LDAPMessage::SearchResultDone, b.id, 32));
    // The end of the second search is the last message of that write. Once it has been seen, the
    // messages before it have been handled too, so the checks below need no further wait.
    ASSERT_TRUE(waitUntil([&] { return second->state() == LdapSearchResults::Failed; }));
    EXPECT_EQ(second->result().code(), LdapResultCode::NoSuchObject);
    // The entry that came before the error stays readable on the failed handle, and neither a1 nor
    // the stray entry has strayed into it.
    EXPECT_EQ(second->entries().size(), 1);

    const ScriptedDirectory::Request page = m_directory.next();
    EXPECT_EQ(page.type, LDAPMessage::SearchRequest);
    // A further page is a request of its own with a fresh id: if a has id 2 and b has 3, the page
    // has 4. Its entries still go to the first handle.
    EXPECT_EQ(page.id, b.id + 1);
    // The request ends with the paging control: 02 02 01 F4 is the page size 500, and 04 04
    // introduces the four bytes of the cookie, returned just as the server gave it.
    EXPECT_TRUE(page.contents.endsWith(hex("02 02 01 F4 04 04") + "next"));
    // A page that ends with a cookie is no end of the search, so the handle reports no change yet.
    EXPECT_EQ(first->state(), LdapSearchResults::InProgress);
    // This page's end carries no cookie, which finishes the search. The same end is then sent a
    // second time under an id that is already done.
    m_directory.send(ScriptedDirectory::entry(page.id, "cn=a2")
                     + ScriptedDirectory::response(LDAPMessage::SearchResultDone, page.id, 0)
                     + ScriptedDirectory::response(LDAPMessage::SearchResultDone, page.id, 0));
    ASSERT_TRUE(waitUntil([&] { return first->state() == LdapSearchResults::Finished; }));
    ASSERT_EQ(first->entries().size(), 2);
    EXPECT_EQ(first->entries().at(1).objectName, QStringLiteral("cn=a2"));

    // An operation takes its response whatever its kind; a second one changes nothing more.
    LdapOperationResult *operation = m_client->deleteEntry(QStringLiteral("cn=x"));
    const ScriptedDirectory::Request del = m_directory.next();
    m_directory.send(ScriptedDirectory::response(LDAPMessage::DelResponse, del.id, 50));
    // Finished means that the directory answered, even with a refusal such as 50; the caller has
    // to read the code. A search differs: its handle above became Failed on code 32.
    ASSERT_TRUE(waitUntil([&] { return operation->state() == LdapOperationResult::Finished; }));
    EXPECT_EQ(operation->result().code(), LdapResultCode::InsufficientAccessRights);

    // The repeated end of the finished search came before this answer on the same connection: it changed nothing.
    EXPECT_EQ(first->entries().size(), 2);
    EXPECT_EQ(firstSpy.count(), 1);
    EXPECT_EQ(secondSpy.count(), 1);
}

// A server that keeps handing out cookies could hold a search open without end. Each case crosses
// one limit while the others stay out of reach, except the last, which meets the limits exactly
// and must succeed.
TEST_F(LdapClientScriptedTest, ASearchThatWouldNeverEndFailsWithItsReason)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> cookies; // of the pages in turn; the page after the last has none
        int entriesPerPage;
        int maxPages;
        qsizetype maxEntries;
        qsizetype maxBytes;
        qint32 sizeLimit;
        const char *reason;
        // Requests the server sees before the client gives up. For the entry limit of 4 with 3
        // entries a page, the fifth entry arrives on page two, so 2 pages are asked and 4 entries
        // kept.
        int pagesAsked;
        qsizetype entriesKept;
    };
    // In the first case the repeated cookie is not the one just before it: a, b, a. Comparing with
    // the previous cookie alone would miss the loop. In the byte case 7 and 14 fit into 20 but 21
    // does not, so two entries remain. The last case has 3 pages of 2 entries, 6 in all and 42
    // bytes, each equal to its limit: a limit is broken by going above it, not by reaching it.
    const Case cases[] = {
        {"a cookie handed out again", {"a", "b", "a", "c"}, 1, 1000, 1000000, 1 << 20, 0,
         "the directory repeats a paging cookie after 3 pages", 3, 3},
        {"more pages than allowed", {"1", "2", "3", "4"}, 1, 3, 1000000, 1 << 20, 0,
         "the directory has more than 3 pages", 3, 3},
        {"more entries than allowed", {"1", "2", "3", "4"}, 3, 1000, 4, 1 << 20, 0,
         "the directory sends more than 4 entries", 2, 4},
        // Each entry is its name of 7 bytes.
        {"more bytes than allowed", {"1", "2", "3", "4"}, 3, 1000, 1000000, 20, 0,
         "the directory sends more than 20 bytes of entries", 1, 2},
        {"more entries than the search's size limit", {"1", "2"}, 2, 1000, 1000000, 1 << 20, 3,
         "the directory sends more than the size limit of 3 entries", 2, 3},
        {"just within all", {"1", "2"}, 2, 3, 6, 42, 6, nullptr, 3, 6},
    };
    // bind() fetches its request by hand with next(), so it runs before the responder starts
    // answering by itself.
    bind();
    const Case *current = nullptr;
    int pagesAsked = 0;
    // The lambda holds current and pagesAsked by reference, so it is installed once and follows
    // the loop below as it moves from case to case.
    m_directory.setResponder([&](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == LDAPMessage::DelRequest)
            return ScriptedDirectory::response(LDAPMessage::DelResponse, request.id, 0);
        if (request.type != LDAPMessage::SearchRequest)
            return QByteArray();
        // Takes the number from 0 for this page and counts the request in one step. With two
        // cookies, pages 0 and 1 get one and page 2 gets none, which ends the search.
        const int page = pagesAsked++;
        QByteArray answer;
        for (int i = 0; i < current->entriesPerPage; ++i)
            answer += ScriptedDirectory::entry(request.id, QStringLiteral("cn=p%1e%2").arg(page).arg(i));
        const QByteArray cookie = page < current->cookies.size() ? current->cookies.at(page) : QByteArray();
        return answer
            + ScriptedDirectory::response(LDAPMessage::SearchResultDone, request.id, 0,
                                          cookie.isEmpty() ? QByteArray() : ScriptedDirectory::pagedCookie(cookie));
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The responder reads both variables when a request comes in, so they have to be set
        // before the search is sent.
        current = &c;
        pagesAsked = 0;
        m_client->setMaxSearchPages(c.maxPages);
        m_client->setMaxSearchEntries(c.maxEntries);
        m_client->setMaxSearchBytes(c.maxBytes);
        LogCapture log;
        LdapSearchResults *search = m_client->search(everyone(QString::fromLatin1(SlapdServer::PeopleDn), c.sizeLimit));
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(waitUntil([&] { return search->state() != LdapSearchResults::InProgress; }));
        EXPECT_EQ(search->state(), c.reason ? LdapSearchResults::Failed : LdapSearchResults::Finished);
        if (c.reason) {
            EXPECT_TRUE(log.contains(QtWarningMsg, QLatin1String(c.reason))) << log.text().toStdString();
        }
        EXPECT_EQ(search->entries().size(), c.entriesKept);
        // A request sent after the search was given up would be answered before this one.
        LdapOperationResult *after = m_client->deleteEntry(QStringLiteral("cn=x"));
        ASSERT_TRUE(waitUntil([&] { return after->state() != LdapOperationResult::InProgress; }));
        EXPECT_EQ(pagesAsked, c.pagesAsked);
        // Giving up a search must not cost the connection: the next case runs over the same bound
        // client.
        EXPECT_EQ(m_client->state(), LdapClient::Bound);
    }
}

TEST_F(LdapClientScriptedTest, SilenceAndClosedConnectionsFailWhatWaits)
{
    bind();
    m_client->setAnswerTimeoutMsec(300);
    LdapOperationResult *compare = m_client->compare(QStringLiteral("cn=x"), QStringLiteral("uid"), "a");
    EXPECT_EQ(m_directory.next().type, LDAPMessage::CompareRequest);
    // Silence ends in Failed with a null result, unlike a refusal, which gives Finished and a
    // code. The client can still send the search below.
    ASSERT_TRUE(waitUntil([&] { return compare->state() == LdapOperationResult::Failed; }));
    EXPECT_TRUE(compare->result().isNull());

    // With 300 ms still in force the search could fail by time-out, and the test would no longer
    // show that the closed connection was the cause.
    m_client->setAnswerTimeoutMsec(waitCeilingMs(LDAPClientImpl::DefaultAnswerTimeoutMsec));
    LdapSearchResults *search = m_client->search(everyone());
    QSignalSpy spy(search, &LdapSearchResults::stateChanged);
    const ScriptedDirectory::Request request = m_directory.next();
    m_directory.send(ScriptedDirectory::entry(request.id, "cn=a1"));
    ASSERT_TRUE(waitUntil([&] { return search->entries().size() == 1; }));
    m_directory.close();
    ASSERT_TRUE(waitUntil([&] { return search->state() == LdapSearchResults::Failed; }));
    // A connection closed by the server leads to Disconnected, not Error. The waiting search fails
    // once and keeps the entry it already had.
    EXPECT_EQ(m_client->state(), LdapClient::Disconnected);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(search->entries().size(), 1);
}

TEST_F(LdapClientScriptedTest, AMessageDeclaredLargerThanTheBoundClosesTheConnection)
{
    bind();
    LdapSearchResults *search = m_client->search(everyone());
    const ScriptedDirectory::Request request = m_directory.next();
    // An entry as large as allowed is taken, though it arrives in pieces.
    const QString dn = QString(LDAPClientImpl::MaxMessageSize - 64, QLatin1Char('n'));
    // The name stays 64 bytes below the bound to leave room for the encoding around it. The
    // assertion confirms the fit before sending, since a message over the bound would test the
    // opposite case.
    const QByteArray largest = ScriptedDirectory::entry(request.id, dn);
    ASSERT_LE(largest.size() - 6, LDAPClientImpl::MaxMessageSize);
    m_directory.send(largest);
    ASSERT_TRUE(waitUntil([&] { return search->entries().size() == 1; }));
    // A header that declares one byte more than the bound is refused before its contents come.
    LogCapture log;
    // Only the SEQUENCE tag and a length are sent, never any contents. A client that waited for
    // the whole message would stay Bound until waitUntil gave up.
    m_directory.send(QByteArray("\x30") + Asn1Length(quint32(LDAPClientImpl::MaxMessageSize + 1)).toByteArray());
    ASSERT_TRUE(waitUntil([&] { return m_client->state() == LdapClient::Error; }));
    EXPECT_EQ(search->state(), LdapSearchResults::Failed);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("the connection is closed"))) << log.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return m_directory.isClosedByPeer(); }));
}

// A bind without an answer is told apart from a refused one: it ends in Error, while BindFailed
// stands for a refusal or an empty password.
TEST_F(LdapClientScriptedTest, UnansweredBindEndsInError)
{
    m_client->setAnswerTimeoutMsec(200);
    m_client->bind(QStringLiteral("cn=x"), QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([this] { return m_client->state() == LdapClient::Error; }));
}

// Against slapd: 1,200 people, a size limit of 5 for searches without paging.
class LdapClientSlapdTest : public ::testing::Test
{
protected:
    // Runs once for the suite, because loading 1,200 people for each test would be slow. The uids
    // run from p0 to p1199.
    static void SetUpTestSuite()
    {
        QByteArray people;
        for (int i = 0; i < 1200; ++i)
            people += SlapdServer::person(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i), "pw");
        SlapdServer::Options options;
        options.sizeLimit = 5;
        s_slapd = new SlapdServer(options);
        ASSERT_TRUE(s_slapd->start(SlapdServer::ldif(people)));
    }
    static void TearDownTestSuite()
    {
        delete s_slapd;
        s_slapd = nullptr;
    }

    // Returns a client whose bind has been decided, one way or the other; the caller checks the
    // state. It uses EXPECT because a fatal assertion cannot stand in a function that returns a
    // value. The client belongs to m_parent and lives until the test ends.
    LdapClient *connected(const QString &dn, const QString &password, bool tls = false)
    {
        LdapClient *client = LdapClient::create(&m_parent);
        client->connect(QStringLiteral("127.0.0.1"), tls ? s_slapd->tlsPort() : s_slapd->port(), tls);
        EXPECT_TRUE(waitUntil([client] { return client->state() != LdapClient::Disconnected; }));
        // After a failed TLS handshake the state is Error, so no password is sent and the wait
        // below ends at once. During a bind the state remains Connected, which is why leaving
        // Connected marks the answer.
        if (client->state() == LdapClient::Connected)
            client->bind(dn, password);
        EXPECT_TRUE(waitUntil([client] { return client->state() != LdapClient::Connected; }));
        return client;
    }

    static SlapdServer *s_slapd;
    QObject m_parent;
};

SlapdServer *LdapClientSlapdTest::s_slapd = nullptr;

TEST_F(LdapClientSlapdTest, ServiceAccountBindsOnlyWithItsPassword)
{
    EXPECT_EQ(connected(SlapdServer::ServiceDn, SlapdServer::ServicePassword)->state(), LdapClient::Bound);
    EXPECT_EQ(connected(SlapdServer::ServiceDn, QStringLiteral("wrong"))->state(), LdapClient::BindFailed);
}

TEST_F(LdapClientSlapdTest, PagedSearchGetsPastTheSizeLimit)
{
    LdapClient *client = connected(SlapdServer::ServiceDn, SlapdServer::ServicePassword);
    LdapSearchResults *all = client->search(everyone());
    ASSERT_TRUE(waitUntil([all] { return all->state() != LdapSearchResults::InProgress; }));
    EXPECT_EQ(all->state(), LdapSearchResults::Finished);
    // The server allows 5 entries without paging. At 500 entries a page, 1,200 people take at
    // least three pages, gathered here into one handle.
    EXPECT_EQ(all->entries().size(), 1200);
    EXPECT_EQ(all->result().code(), LdapResultCode::Success);

    // The directory ends a search over its own limit with an error: the entries it sent are no complete answer.
    LdapSearchResults *limited = client->search(everyone(QString::fromLatin1(SlapdServer::PeopleDn), 3));
    ASSERT_TRUE(waitUntil([&] { return limited->state() != LdapSearchResults::InProgress; }));
    EXPECT_EQ(limited->state(), LdapSearchResults::Failed);
    EXPECT_EQ(limited->result().code(), LdapResultCode::SizeLimitExceeded);

    // A base that does not exist is an error with its own code, not a finished search without
    // entries.
    LdapSearchResults *missing = client->search(everyone(QStringLiteral("ou=nobody,dc=test")));
    ASSERT_TRUE(waitUntil([&] { return missing->state() != LdapSearchResults::InProgress; }));
    EXPECT_EQ(missing->state(), LdapSearchResults::Failed);
    EXPECT_EQ(missing->result().code(), LdapResultCode::NoSuchObject);

    // LDAP has no answer to an unbind. The client leaves Bound inside the call, and the connection
    // closes on a later turn of the event loop.
    client->unbind();
    EXPECT_EQ(client->state(), LdapClient::Connected);
    ASSERT_TRUE(waitUntil([client] { return client->state() == LdapClient::Disconnected; }));
}

// Follows one entry through add, compare, modify, rename and delete. The delete at the end matters
// to the other tests, which count exactly 1,200 people on the same server.
TEST_F(LdapClientSlapdTest, EntryOperationsChangeTheDirectory)
{
    LdapClient *client = connected(SlapdServer::AdminDn, SlapdServer::AdminPassword);
    ASSERT_EQ(client->state(), LdapClient::Bound);
    // Waits for an operation and returns its code. A null handle gives Other, which matches none
    // of the codes expected below, so the step fails instead of crashing. Both returns need the
    // same type, hence the explicit LdapResultCode.
    const auto finish = [](LdapOperationResult *operation) {
        EXPECT_TRUE(operation);
        if (!operation)
            return LdapResultCode(LdapResultCode::Other);
        EXPECT_TRUE(waitUntil([operation] { return operation->state() != LdapOperationResult::InProgress; }));
        return operation->result().code();
    };
    const QString dn = QStringLiteral("uid=new,ou=people,dc=test");
    EXPECT_EQ(finish(client->add(dn, {LdapAttribute("objectClass", {"inetOrgPerson"}), LdapAttribute("uid", {"new"}),
                                      LdapAttribute("cn", {"Néw"}), LdapAttribute("sn", {"N"})})),
              LdapResultCode::Success);
    EXPECT_EQ(finish(client->add(dn, {LdapAttribute("objectClass", {"inetOrgPerson"}), LdapAttribute("uid", {"new"}),
                                      LdapAttribute("cn", {"x"}), LdapAttribute("sn", {"N"})})),
              LdapResultCode::EntryAlreadyExists);
    // Values are compared as bytes, so the text is turned into UTF-8 first: é takes two bytes and
    // the value four.
    EXPECT_EQ(finish(client->compare(dn, "cn", QStringLiteral("Néw").toUtf8())), LdapResultCode::CompareTrue);
    EXPECT_EQ(finish(client->modify(dn, {LdapModifyOption(0, LdapAttribute("mail", {"a@x", "b@x"})),
                                         LdapModifyOption(2, LdapAttribute("sn", {"M"}))})),
              LdapResultCode::Success);
    // The modify replaced sn, so the old value N is gone; had M been added beside it, this would
    // be CompareTrue.
    EXPECT_EQ(finish(client->compare(dn, "sn", "N")), LdapResultCode::CompareFalse);
    // The true removes the old naming value, so the search below finds uid with renamed alone and
    // no new beside it. The empty last argument leaves the entry under the same parent.
    EXPECT_EQ(finish(client->modifyDN(dn, "uid=renamed", true, QString())), LdapResultCode::Success);

    LdapSearchResults *search = client->search(LdapSearchParameters(
        QStringLiteral("uid=renamed,ou=people,dc=test"), LdapSearchScope::BaseObject, LdapDerefAliases::NeverDerefAliases,
        0, 0, false, QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter("objectClass")), {"mail", "uid"}));
    ASSERT_TRUE(waitUntil([search] { return search->state() != LdapSearchResults::InProgress; }));
    ASSERT_EQ(search->entries().size(), 1);
    QList<LdapAttribute> attributes = search->entries().at(0).attributes;
    // LDAP promises no order of attributes in an entry, so they are sorted by type before the
    // comparison.
    std::sort(attributes.begin(), attributes.end(), [](auto &a, auto &b) { return a.type < b.type; });
    EXPECT_EQ(attributes, (QList<LdapAttribute>{LdapAttribute("mail", {"a@x", "b@x"}),
                                                LdapAttribute("uid", {"renamed"})}));

    EXPECT_EQ(finish(client->deleteEntry(QStringLiteral("uid=renamed,ou=people,dc=test"))), LdapResultCode::Success);
    EXPECT_EQ(finish(client->deleteEntry(QStringLiteral("uid=renamed,ou=people,dc=test"))),
              LdapResultCode::NoSuchObject);
}

TEST_F(LdapClientSlapdTest, TlsPeersAreVerified)
{
    {
        // The block ends this capture before the second connection starts, so the log checks of
        // the two cannot mix.
        LogCapture log;
        LdapClient *untrusted = connected(SlapdServer::ServiceDn, SlapdServer::ServicePassword, true);
        EXPECT_EQ(untrusted->state(), LdapClient::Error);
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("TLS errors of the directory server:")));
    }

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(s_slapd->caCertificatePath());
    // The default configuration is shared by the whole process, and a Qt SSL socket copies it when
    // created. It therefore has to be set before the client exists, and is put back right after,
    // before a fatal assertion can leave the test.
    QSslConfiguration::setDefaultConfiguration(trusting);
    LogCapture log;
    LdapClient *trusted = connected(SlapdServer::ServiceDn, SlapdServer::ServicePassword, true);
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_EQ(trusted->state(), LdapClient::Bound);
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Encrypted connection: 127.0.0.1:")));
    EXPECT_FALSE(log.contains(QStringLiteral("without TLS")));
    // Pages larger than what the socket buffers are taken in turn through TLS too.
    LdapSearchResults *all = trusted->search(everyone());
    ASSERT_TRUE(waitUntil([all] { return all->state() != LdapSearchResults::InProgress; }));
    EXPECT_EQ(all->state(), LdapSearchResults::Finished);
    EXPECT_EQ(all->entries().size(), 1200);
}

// Uses a server of its own, because killing the shared one would break the other tests.
TEST(LdapClientSlapdStop, SearchFailsWhenTheDirectoryStopsMidway)
{
    QByteArray people;
    for (int i = 0; i < 3000; ++i)
        people += SlapdServer::person(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i), QString());
    SlapdServer slapd;
    ASSERT_TRUE(slapd.start(SlapdServer::ldif(people)));
    QObject parent;
    LdapClient *client = LdapClient::create(&parent);
    client->connect(QStringLiteral("127.0.0.1"), slapd.port(), false);
    ASSERT_TRUE(waitUntil([client] { return client->state() == LdapClient::Connected; }));
    client->bind(SlapdServer::ServiceDn, SlapdServer::ServicePassword);
    ASSERT_TRUE(waitUntil([client] { return client->state() == LdapClient::Bound; }));
    LdapSearchResults *search = client->search(everyone());
    QSignalSpy spy(search, &LdapSearchResults::stateChanged);
    // The kill waits for the first entries, so that the search is under way. 3,000 people need at
    // least six pages of 500, which leaves pages still to be asked for.
    ASSERT_TRUE(waitUntil([search] { return !search->entries().isEmpty(); }));
    slapd.kill();
    ASSERT_TRUE(waitUntil([search] { return search->state() != LdapSearchResults::InProgress; }));
    EXPECT_EQ(search->state(), LdapSearchResults::Failed);
    EXPECT_LT(search->entries().size(), 3000);
    EXPECT_EQ(spy.count(), 1);
}

TEST(LdapValues, ParametersResultCodesAndValueText)
{
    const LdapSearchParameters parameters(QString(), LdapSearchScope::BaseObject, LdapDerefAliases::DerefAlways, -5,
                                          -1, false, nullptr, {});
    EXPECT_EQ(parameters.sizeLimit, 0);
    EXPECT_EQ(parameters.timeLimit, 0);

    LdapResultCode code(LdapResultCode::Busy);
    {
        LogCapture log;
        // A number that is no known code returns false and leaves the target untouched: code still
        // holds Busy.
        EXPECT_FALSE(LdapResultCode::fromInt(9, &code));
        EXPECT_EQ(log.singleCritical(), QStringLiteral("Unexpected value: 9"));
        EXPECT_EQ(code, LdapResultCode::Busy);
    }
    EXPECT_TRUE(LdapResultCode::fromInt(49, &code));
    EXPECT_EQ(code.toString(), QStringLiteral("InvalidCredentials (49)"));
    EXPECT_EQ(LdapResult(code, "dc=x", "bad").toString(),
              QStringLiteral("m_code=InvalidCredentials (49), m_dn=dc=x, m_diagnosticMessage=bad"));
    EXPECT_TRUE(LdapValueUtil::toStringList({}).isEmpty());
    EXPECT_EQ(LdapValueUtil::toStringList({"a", QStringLiteral("é").toUtf8()}), (QStringList{"a", "é"}));
}

} // namespace

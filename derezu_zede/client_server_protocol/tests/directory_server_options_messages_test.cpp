#include "directory_server_options_changed_event.h"
#include "directory_server_options_request.h"
#include "directory_server_options_response.h"
#include "message_test_support.h"
#include "set_directory_server_options_request.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const QString kAdminPassword = QStringLiteral("Adm1n-S3cret\u00e9");

DirectoryServerOptions fullOptions()
{
    DirectoryFieldMapping mapping = DirectoryFieldMapping::defaultMapping();
    mapping.setAttributeName(UserPropertyKey::JobDescription, QStringLiteral("description"));
    return DirectoryServerOptions(true, HostPort(QStringLiteral("ldap.example.org"), 65535), true,
                                  QStringLiteral("cn=admin,dc=example,dc=org"), kAdminPassword,
                                  QStringLiteral("ou=people,dc=example,dc=org"), QStringLiteral("uid"), true,
                                  std::numeric_limits<qint64>::max(), mapping);
}

// Everything empty or at its lower end, with an empty mapping.
DirectoryServerOptions emptyOptions()
{
    return DirectoryServerOptions(false, HostPort(QString(), 0), false, QString(), QString(), QString(), QString(),
                                  false, std::numeric_limits<qint64>::min(), DirectoryFieldMapping::emptyMapping());
}

QList<DirectoryServerOptions> nonNullDirectoryOptions()
{
    return {fullOptions(), emptyOptions(), DirectoryServerOptions::defaultOptions()};
}

TEST(DirectoryServerOptionsMessagesTest, RoundTrip)
{
    const ResponseError denied(QStringLiteral("Permission denied."));
    for (const quint32 requestId : {0u, 1u, 4294967295u}) {
        expectRoundTrip(DirectoryServerOptionsRequest(requestId));
        for (const ResponseError &error : {ResponseError(), denied})
            expectRoundTrip(SetDirectoryServerOptionsResponse(requestId, error));
    }
    for (const DirectoryServerOptions &options : nonNullDirectoryOptions() + QList{DirectoryServerOptions()}) {
        expectRoundTrip(DirectoryServerOptionsResponse(4294967295u, ResponseError(), options));
        expectRoundTrip(DirectoryServerOptionsResponse(2, denied, options));
        expectRoundTrip(DirectoryServerOptionsChangedEvent(options));
    }
    for (const DirectoryServerOptions &options : nonNullDirectoryOptions()) {
        for (const bool changeAdminPassword : {false, true})
            expectRoundTrip(SetDirectoryServerOptionsRequest(4294967295u, options, changeAdminPassword));
    }
}

TEST(DirectoryServerOptionsMessagesTest, MalformedListsAreRefused)
{
    const QByteArray record = fullOptions().toByteArray();
    for (const ArgList &args : {makeArgs(), makeArgs("1"), makeArgs(I64{1})})
        expectRefused<DirectoryServerOptionsRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, QByteArray()),
                                makeArgs(I32{1}, I32{0}, record), makeArgs(I32{1}, QByteArray(), "x")})
        expectRefused<DirectoryServerOptionsResponse>(args);
    // The flag is required; the record must be a ByteArray.
    for (const ArgList &args :
         {makeArgs(), makeArgs(I32{1}, record), makeArgs(I32{1}, I32{5}, true), makeArgs(I32{1}, record, I8{1})})
        expectRefused<SetDirectoryServerOptionsRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "")})
        expectRefused<SetDirectoryServerOptionsResponse>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs("x")})
        expectRefused<DirectoryServerOptionsChangedEvent>(args);
}

// A Set request that would store the null record is refused: empty record bytes, or bytes the record cannot
// read (which the record logs too).
TEST(DirectoryServerOptionsMessagesTest, SetRequestWithoutReadableRecordIsRefused)
{
    expectRefused<SetDirectoryServerOptionsRequest>(makeArgs(I32{1}, QByteArray(), true));

    const QByteArray truncated = makeArgs(true, "ldap.example.org").toByteArray();
    for (const QByteArray &bytes : {truncated, QByteArray("\x1a\xff\xff", 3)}) {
        LogCapture log;
        const SetDirectoryServerOptionsRequest request =
            SetDirectoryServerOptionsRequest::fromArgs(makeArgs(I32{1}, bytes, true));
        EXPECT_TRUE(request.isNull());
        EXPECT_EQ(request.requestId(), 0u);
        EXPECT_TRUE(request.directoryServerOptions().isNull());
        EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1) << log.text().toStdString();
    }
}

// The response and the event carry whatever the record reader made of the bytes: a null record is no failure.
TEST(DirectoryServerOptionsMessagesTest, UnreadableRecordGivesNullRecordInResponseAndEvent)
{
    {
        LogCapture log;
        const auto event = expectDecoded<DirectoryServerOptionsChangedEvent>(makeArgs(QByteArray()));
        EXPECT_TRUE(event.directoryServerOptions().isNull());
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    const QByteArray unreadable = makeArgs(I32{7}).toByteArray();
    {
        LogCapture log;
        const auto event = expectDecoded<DirectoryServerOptionsChangedEvent>(makeArgs(unreadable));
        EXPECT_TRUE(event.directoryServerOptions().isNull());
        const auto response = expectDecoded<DirectoryServerOptionsResponse>(makeArgs(I32{9}, QByteArray(), unreadable));
        EXPECT_EQ(response.requestId(), 9u);
        EXPECT_TRUE(response.directoryServerOptions().isNull());
        EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 0) << log.text().toStdString();
    }
}

TEST(DirectoryServerOptionsMessagesTest, WireFormAndTrailingElements)
{
    const DirectoryServerOptions options = fullOptions();
    EXPECT_EQ(SetDirectoryServerOptionsRequest(4294967295u, options, true).toArgs().toByteArray(),
              makeArgs(I32{-1}, options.toByteArray(), true).toByteArray());
    EXPECT_EQ(DirectoryServerOptionsResponse(3, ResponseError(), DirectoryServerOptions()).toArgs().toByteArray(),
              makeArgs(I32{3}, QByteArray(), QByteArray()).toByteArray());
    EXPECT_EQ(DirectoryServerOptionsChangedEvent(options).toArgs().toByteArray(),
              makeArgs(options.toByteArray()).toByteArray());

    // The administrator password travels; only the texts leave it out.
    const auto request =
        expectDecoded<SetDirectoryServerOptionsRequest>(makeArgs(I32{-1}, options.toByteArray(), true, "extra"));
    EXPECT_EQ(request.requestId(), 4294967295u);
    EXPECT_TRUE(request.changeAdminPassword());
    EXPECT_EQ(request.directoryServerOptions().adminPassword(), kAdminPassword);
    EXPECT_EQ(request.directoryServerOptions().toByteArray(), options.toByteArray());

    EXPECT_EQ(expectDecoded<DirectoryServerOptionsRequest>(makeArgs(I32{42}, "extra", I64{1})).requestId(), 42u);
}

TEST(DirectoryServerOptionsMessagesTest, DebugTexts)
{
    const DirectoryServerOptions options = fullOptions();
    const QString record = options.toString();
    EXPECT_EQ(DirectoryServerOptionsRequest().toString(), QStringLiteral("DirectoryServerOptionsRequest[Null]"));
    EXPECT_EQ(DirectoryServerOptionsRequest(4294967295u).toString(),
              QStringLiteral("DirectoryServerOptionsRequest[requestId()=4294967295]"));
    // Without a null flag, the null Set request prints its pairs.
    EXPECT_EQ(SetDirectoryServerOptionsRequest().toString(),
              QStringLiteral("SetDirectoryServerOptionsRequest[requestId()=0, "
                             "m_directoryServerOptions=DirectoryServerOptions[Null], m_changeAdminPassword=false]"));
    EXPECT_EQ(SetDirectoryServerOptionsRequest(5, options, true).toString(),
              QStringLiteral("SetDirectoryServerOptionsRequest[requestId()=5, m_directoryServerOptions=") + record
                  + QStringLiteral(", m_changeAdminPassword=true]"));
    EXPECT_EQ(DirectoryServerOptionsResponse(6, ResponseError(), options).toString(),
              QStringLiteral("DirectoryServerOptionsResponse[m_requestId=6, "
                             "m_error=ResponseError[m_errorCode=0, m_errorText=], m_directoryServerOptions=")
                  + record + QStringLiteral("]"));
    EXPECT_EQ(
        DirectoryServerOptionsResponse().toString(),
        QStringLiteral("DirectoryServerOptionsResponse[Null, m_directoryServerOptions=DirectoryServerOptions[Null]]"));
    EXPECT_EQ(SetDirectoryServerOptionsResponse().toString(),
              QStringLiteral("SetDirectoryServerOptionsResponse[Null]"));
    EXPECT_EQ(DirectoryServerOptionsChangedEvent().toString(),
              QStringLiteral("DirectoryServerOptionsChangedEvent[Null]"));
    EXPECT_EQ(DirectoryServerOptionsChangedEvent(options).toString(),
              QStringLiteral("DirectoryServerOptionsChangedEvent[m_directoryServerOptions=") + record
                  + QStringLiteral("]"));
}

// The administrator password shows by its length only, in every message that carries the record.
TEST(DirectoryServerOptionsMessagesTest, AdminPasswordNeverPrinted)
{
    const DirectoryServerOptions options = fullOptions();
    const QString length = QStringLiteral("m_adminPassword.size()=%1").arg(kAdminPassword.size());
    for (const QString &text : {SetDirectoryServerOptionsRequest(1, options, true).toString(),
                                DirectoryServerOptionsResponse(1, ResponseError(), options).toString(),
                                DirectoryServerOptionsChangedEvent(options).toString()}) {
        EXPECT_FALSE(text.contains(kAdminPassword)) << text.toStdString();
        EXPECT_TRUE(text.contains(length)) << text.toStdString();
    }
}

} // namespace

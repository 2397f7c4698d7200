#include "rolled_back_hand_overs.h"
#include "webapi_fixture.h"

#include "json_response/json_response.h"
#include "tasks/attachment_part.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "commit_gate.h"
#include "create_attachment_request.h"
#include "engine.h"
#include "file_util.h"
#include "http_multipart_part_device.h"
#include "log_capture.h"
#include "server_property_engine.h"
#include "text_message_engine.h"
#include "web_client_options.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace webapi_files_upload_test {

// The syncs of copies in this staging folder (its real path, ending in "/"), after the first `syncsBeforeFull`,
// fail as a full disk fails them.
std::mutex g_fullDiskLock;
std::string g_fullStaging;
int g_syncsBeforeFull = 0;

bool isFullDiskSync(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof(target));
    const std::lock_guard<std::mutex> lock(g_fullDiskLock);
    if (g_fullStaging.empty() || length <= 0 || std::string(target, size_t(length)).rfind(g_fullStaging, 0) != 0)
        return false;
    return g_syncsBeforeFull-- <= 0;
}

} // namespace webapi_files_upload_test

// Every fsync of the test program passes here, on whichever thread; all but the chosen ones go to the system.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (webapi_files_upload_test::isFullDiskSync(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return system(fd);
}

using namespace http_request_processor_impl;

namespace {

// A part device over a file of the test's choice, with the headers the test gives it.
class FakePartDevice : public HttpMultipartPartDevice
{
public:
    FakePartDevice(const QString &path, const HttpHeaders &headers)
        : HttpMultipartPartDevice(path)
        , m_headers(headers)
    {
    }
    HttpHeaders partHeaders() const override { return m_headers; }
    QList<HttpNameValuePair> dispositionParameters() const override { return {}; }

private:
    HttpHeaders m_headers;
};

TEST(WebApiFilesPartTest, TheFileNameAndTheDeclaredChecksumAreReadLeniently)
{
    const struct {
        QString disposition;
        QString fileName;
    } names[] = {
        {QStringLiteral("form-data; name=\"f\"; filename=\"a b;c.txt\""), QStringLiteral("a b;c.txt")},
        {QStringLiteral("form-data; name=\"f\"; FILENAME = \"caps.txt\""), QStringLiteral("caps.txt")},
        {QStringLiteral("form-data; filename=plain.txt; name=f"), QStringLiteral("plain.txt")},
        {QStringLiteral("form-data; filename=\"%41.txt\""), QStringLiteral("%41.txt")},
        {QStringLiteral("form-data; name=\"f\"; filename=\"\""), QString()},
        {QStringLiteral("form-data; name=\"message\""), QString()},
    };
    for (const auto &testCase : names) {
        SCOPED_TRACE(qPrintable(testCase.disposition));
        const FakePartDevice device(QString(), {{QStringLiteral("Content-Disposition"), testCase.disposition}});
        EXPECT_EQ(attachmentFileNameOfPart(&device), testCase.fileName);
        EXPECT_EQ(hasAttachmentFileName(&device), !testCase.fileName.isEmpty());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part"));
    ASSERT_TRUE(FileUtil::writeAll(path, "bytes"));
    const struct {
        QString header;
        QByteArray sha1;
    } checksums[] = {
        {QString(), QByteArray()},
        {QStringLiteral("0A:bc zz"), QByteArray::fromRawData("\x0a\xbc", 2)},
        {QStringLiteral("abc"), QByteArray::fromRawData("\x0a\xbc", 2)},
    };
    for (const auto &testCase : checksums) {
        SCOPED_TRACE(qPrintable(testCase.header));
        HttpHeaders headers{{QStringLiteral("Content-Disposition"), QStringLiteral("form-data; filename=\"x\"")}};
        if (!testCase.header.isNull())
            headers.append({QStringLiteral("Content-SHA1"), testCase.header});
        JsonResponse error;
        const AttachmentPart part = parseAttachmentPart(std::make_shared<FakePartDevice>(path, headers), &error);
        EXPECT_TRUE(error.isOk());
        EXPECT_FALSE(part.isNull);
        EXPECT_EQ(part.sha1, testCase.sha1);
    }

    JsonResponse error;
    const HttpHeaders named{{QStringLiteral("Content-Disposition"), QStringLiteral("form-data; filename=x")}};
    EXPECT_TRUE(
        parseAttachmentPart(std::make_shared<FakePartDevice>(dir.filePath(QStringLiteral("gone")), named), &error)
            .isNull);
    EXPECT_EQ(error.statusCode(), 500);
    EXPECT_EQ(error.errorText(), QStringLiteral("Failed to open HttpMultipartPartDevice"));
    EXPECT_TRUE(parseAttachmentPart(std::make_shared<FakePartDevice>(path, HttpHeaders()), &error).isNull);
    EXPECT_EQ(error.errorText(), QStringLiteral("Attachment file name required"));
}

const QString kUploaderPassword = QStringLiteral("correct horse");
const QByteArray kBoundary = "tesmar-test-boundary";

// Ann is in rooms one and three, bob in two; ann's message sits in room one.
class WebApiFilesUploadTest : public WebApiFixture
{
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        m_ann = addUser(QStringLiteral("ann"), kUploaderPassword);
        m_bob = addUser(QStringLiteral("bob"), kUploaderPassword);
        for (qint64 *room : {&m_one, &m_two, &m_three})
            *room = insertRoom().roomId();
        addMember(m_ann, m_one);
        addMember(m_bob, m_two);
        addMember(m_ann, m_three);
        m_message = insertTextMessage(m_ann, m_one, 0, 1000, QStringLiteral("existing")).textMessageId();
        m_annSession = cookie(newSessionId(m_ann));
    }

    struct Part {
        QByteArray head;
        QByteArray content;
    };
    static Part jsonPart(const QByteArray &json)
    {
        return {"Content-Disposition: form-data; name=\"message\"\r\nContent-Type: application/json", json};
    }
    static Part filePart(const QByteArray &fileName, const QByteArray &content, const QByteArray &sha1Header = {})
    {
        QByteArray head = "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName
            + "\"\r\nContent-Type: application/octet-stream";
        if (!sha1Header.isNull())
            head += "\r\nContent-SHA1: " + sha1Header;
        return {head, content};
    }
    Reply upload(const QString &path, const QList<Part> &parts, const Headers &session)
    {
        QByteArray body;
        for (const Part &part : parts)
            body += "--" + kBoundary + "\r\n" + part.head + "\r\n\r\n" + part.content + "\r\n";
        body += "--" + kBoundary + "--\r\n";
        return call("POST", path, body,
                    session + Headers{{"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    }
    static QString sharePath(const QString &query) { return QStringLiteral("/api/v1/share-files") + query; }
    QString attachPath(qint64 messageId) const
    {
        return QStringLiteral("/api/v1/messages/%1/attachments").arg(messageId);
    }

    TextMessage latestOfAnn(qint64 roomId) const
    {
        return engine()->textMessageEngine()->latestTextMessageByUserIdAndRoomId(m_ann, roomId);
    }
    QList<Attachment> attachmentsOf(qint64 textMessageId) const
    {
        return engine()->attachmentEngine()->attachmentsByTextMessageId(textMessageId).attachments();
    }
    QByteArray storedFile(qint64 attachmentId) const
    {
        QByteArray data;
        FileUtil::readAll(server()->attachmentFileStorage()->attachmentFilePath(attachmentId), &data);
        return data;
    }
    static QByteArray sha1(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }
    static QString errorText(const Reply &reply) { return reply.json.value(QStringLiteral("errorText")).toString(); }

    qint64 m_ann = 0, m_bob = 0, m_one = 0, m_two = 0, m_three = 0, m_message = 0;
    Headers m_annSession;
};

TEST_F(WebApiFilesUploadTest, CurlSharesAMessageWithFilesThatAreStoredHashedAndReady)
{
    const QByteArray declared("declared by the browser\n");
    QByteArray computed(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < computed.size(); ++i)
        computed[i] = char(i * 7);
    ASSERT_TRUE(FileUtil::writeAll(m_dir.filePath(QStringLiteral("a.txt")), declared));
    ASSERT_TRUE(FileUtil::writeAll(m_dir.filePath(QStringLiteral("b.bin")), computed));

    QByteArray output;
    ASSERT_EQ(curl({QStringLiteral("-H"), QString::fromLatin1("Cookie: " + m_annSession.first().second),
                    QStringLiteral("-H"), QStringLiteral("Origin: ") + baseUrl(), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), QStringLiteral("-F"),
                    QStringLiteral("message={\"content\":\"two files\"};type=application/json"), QStringLiteral("-F"),
                    QStringLiteral("file=@%1;headers=\"Content-SHA1: %2\"")
                        .arg(m_dir.filePath(QStringLiteral("a.txt")), QString::fromLatin1(sha1(declared).toHex())),
                    QStringLiteral("-F"), QStringLiteral("file=@%1").arg(m_dir.filePath(QStringLiteral("b.bin"))),
                    baseUrl() + sharePath(QStringLiteral("?roomId=%1").arg(m_one))},
                   &output),
              0);
    EXPECT_TRUE(output.endsWith("\n200")) << output.constData();

    const TextMessage message = latestOfAnn(m_one);
    ASSERT_NE(message.textMessageId(), m_message);
    EXPECT_EQ(message.text(), QStringLiteral("two files"));
    const QList<Attachment> attachments = attachmentsOf(message.textMessageId());
    ASSERT_EQ(attachments.size(), 2);
    // In body order: the second file's record is made only after the first is stored.
    EXPECT_EQ(attachments.at(0).fileName(), QStringLiteral("a.txt"));
    EXPECT_EQ(attachments.at(1).fileName(), QStringLiteral("b.bin"));
    EXPECT_LT(attachments.at(0).attachmentId(), attachments.at(1).attachmentId());
    const QByteArray contents[] = {declared, computed};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Attachment &attachment = attachments.at(i);
        EXPECT_EQ(attachment.attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);
        EXPECT_EQ(attachment.fileSize(), contents[i].size());
        // Declared or not, the stored checksum is the file's.
        EXPECT_EQ(attachment.fileChecksum(), sha1(contents[i]));
        EXPECT_EQ(storedFile(attachment.attachmentId()), contents[i]);
    }
}

TEST_F(WebApiFilesUploadTest, AChecksumMismatchIsKeptAsSuchAndRefusedAndTheOtherFilesAreReady)
{
    LogCapture log;
    const Reply reply = upload(
        sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
        {jsonPart(R"({"content":"bad"})"), filePart("a.txt", "abc", QByteArray(40, '0')), filePart("b.txt", "def")},
        m_annSession);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(errorText(reply), QStringLiteral("Attachment checksum mismatch: a.txt"));
    const QList<Attachment> attachments = attachmentsOf(latestOfAnn(m_one).textMessageId());
    ASSERT_EQ(attachments.size(), 2);
    // Stored in the message's turn with the first, the second file is verified all the same.
    EXPECT_EQ(attachments.at(1).attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);
    const Attachment &mismatched = attachments.first();
    EXPECT_EQ(mismatched.attachmentState().value(), AttachmentState::ChecksumVerificationOnServerSideMismatch);
    EXPECT_EQ(mismatched.fileChecksum(), QByteArray(20, '\0'));
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             QStringLiteral("ChecksumVerificationOnServerSideMismatch:a.txt:")
                                 + server()->attachmentFileStorage()->attachmentFilePath(mismatched.attachmentId())));
}

TEST_F(WebApiFilesUploadTest, RoomsAreServedInQueryOrderAndTheFirstRefusalEndsTheRequest)
{
    const Reply refused =
        upload(sharePath(QStringLiteral("?roomId=%1&roomId=%2&roomId=%3").arg(m_one).arg(m_two).arg(m_three)),
               {jsonPart(R"({"content":"shared"})"), filePart("f.txt", "x")}, m_annSession);
    // ann is not in the second room: to her it is missing, and every room's rule is asked before anything is
    // stored in the first.
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(errorText(refused), http_request_processor_impl::JsonResponse::notFound().errorText());
    EXPECT_EQ(latestOfAnn(m_one).textMessageId(), m_message);
    EXPECT_EQ(engine()->attachmentEngine()->attachmentCount(), 0);
    EXPECT_TRUE(latestOfAnn(m_two).isNull());
    EXPECT_TRUE(latestOfAnn(m_three).isNull());

    // "rid" counts only without any "roomId"; every room gets a message of its own with the same files.
    const Reply both = upload(sharePath(QStringLiteral("?rid=%1&roomId=%2&roomId=x&roomId=%2").arg(m_two).arg(m_three)),
                              {jsonPart(R"({"content":"twice"})"), filePart("g.txt", "y")}, m_annSession);
    EXPECT_EQ(both.status, 200);
    EXPECT_EQ(both.json, (QJsonObject{{QStringLiteral("httpStatusCode"), 200}}));
    EXPECT_EQ(latestOfAnn(m_three).text(), QStringLiteral("twice"));
    const qint64 second = latestOfAnn(m_three).textMessageId();
    EXPECT_EQ(attachmentsOf(second).size(), 1);
    EXPECT_EQ(attachmentsOf(second - 1).size(), 1);
    EXPECT_EQ(
        upload(sharePath(QStringLiteral("?rid=%1").arg(m_one)), {jsonPart(R"({"content":"by rid"})")}, m_annSession)
            .status,
        200);
    EXPECT_EQ(latestOfAnn(m_one).text(), QStringLiteral("by rid"));

    // Sharing is served while the web API proper is switched off; attaching to a message is not.
    engine()->serverPropertyEngine()->setWebClientOptions(WebClientOptions(false, true));
    EXPECT_EQ(
        upload(sharePath(QStringLiteral("?roomId=%1").arg(m_one)), {jsonPart(R"({"content":"off"})")}, m_annSession)
            .status,
        200);
    EXPECT_EQ(latestOfAnn(m_one).text(), QStringLiteral("off"));
    EXPECT_EQ(upload(attachPath(m_message), {filePart("f", "x")}, m_annSession).status, 0);
}

TEST_F(WebApiFilesUploadTest, ShareFilesBodiesThatCannotBeUsedAreRefused)
{
    const QString inOne = sharePath(QStringLiteral("?roomId=%1").arg(m_one));
    const struct {
        const char *name;
        QString path;
        QList<Part> parts;
        int status;
        QString errorText;
    } cases[] = {
        {"no room", sharePath(QString()), {jsonPart("{}")}, 400, QStringLiteral("Room ID required")},
        {"no usable room",
         sharePath(QStringLiteral("?roomId=one&roomId=")),
         {jsonPart("{}")},
         400,
         QStringLiteral("Room ID required")},
        {"only files", inOne, {filePart("f.txt", "x")}, 400, QStringLiteral("Message part not found")},
        {"JSON without type",
         inOne,
         {{"Content-Disposition: form-data; name=\"message\"", "{}"}},
         400,
         QStringLiteral("Message part not found")},
        {"not JSON", inOne, {jsonPart("{\"content\":")}, 400, QStringLiteral("JSON Parse Error: ")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Reply reply = upload(testCase.path, testCase.parts, m_annSession);
        EXPECT_EQ(reply.status, testCase.status);
        EXPECT_TRUE(errorText(reply).startsWith(testCase.errorText)) << qPrintable(errorText(reply));
    }
    EXPECT_EQ(latestOfAnn(m_one).textMessageId(), m_message);

    // A raw body has no parts.
    EXPECT_EQ(errorText(call("POST", inOne, R"({"content":"raw"})", m_annSession)),
              QStringLiteral("Message part not found"));
}

TEST_F(WebApiFilesUploadTest, AnEmptyMessagePartAndUnnamedPartsLeaveAMessageWithItsFilesOnly)
{
    const Reply reply =
        upload(sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
               {jsonPart(QByteArray()),
                {"Content-Disposition: form-data; name=\"file\"; filename=\"\"\r\nContent-Type: text/plain", "skipped"},
                filePart("kept.txt", "kept")},
               m_annSession);
    EXPECT_EQ(reply.status, 200);
    const TextMessage message = latestOfAnn(m_one);
    ASSERT_NE(message.textMessageId(), m_message);
    EXPECT_TRUE(message.text().isEmpty());
    const QList<Attachment> attachments = attachmentsOf(message.textMessageId());
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.first().fileName(), QStringLiteral("kept.txt"));
}

// Every name is checked before anything is stored: neither the message nor a record or file for id zero.
TEST_F(WebApiFilesUploadTest, ARefusedFileNameStopsTheRequestBeforeAnythingIsStored)
{
    const Reply reply = upload(
        sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
        {jsonPart(R"({"content":"bad name"})"), filePart("a\\b.txt", "x"), filePart("c.txt", "y")}, m_annSession);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(errorText(reply), QStringLiteral("Attachment not created: a\\b.txt"));
    EXPECT_NE(latestOfAnn(m_one).text(), QStringLiteral("bad name"));
    EXPECT_TRUE(engine()->attachmentEngine()->attachmentByAttachmentId(0).isNull());
    EXPECT_FALSE(QFile::exists(server()->attachmentFileStorage()->attachmentFilePath(0)));
}

TEST_F(WebApiFilesUploadTest, AMessageThatHoldsItsLimitOfAttachmentsTakesNoMoreFiles)
{
    constexpr int limit = client_server_protocol::CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
    AttachmentEngine *attachments = engine()->attachmentEngine();
    for (int i = 1; i < limit; ++i)
        ASSERT_FALSE(attachments->createAttachment(m_message, QStringLiteral("%1.txt").arg(i), 0).isNull());
    finishTurn();
    // The last place is taken; the file after it is refused with the reason, and nothing is kept of it.
    const Reply last =
        upload(attachPath(m_message), {filePart("last.txt", "x"), filePart("over.txt", "y")}, m_annSession);
    EXPECT_EQ(last.status, 400);
    EXPECT_EQ(errorText(last), QStringLiteral("A text message takes at most %1 attachments").arg(limit));
    const QList<Attachment> held = attachmentsOf(m_message);
    ASSERT_EQ(held.size(), limit);
    EXPECT_EQ(held.last().fileName(), QStringLiteral("last.txt"));
}

TEST_F(WebApiFilesUploadTest, FilesAreAttachedToAnExistingMessage)
{
    const Reply reply =
        upload(attachPath(m_message), {filePart("one.txt", "1"), filePart("two.txt", "22")}, m_annSession);
    EXPECT_EQ(reply.status, 200);
    const QList<Attachment> attachments = attachmentsOf(m_message);
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(storedFile(attachments.at(1).attachmentId()), "22");
    EXPECT_EQ(attachments.at(1).attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);

    const struct {
        const char *name;
        QString path;
        QList<Part> parts;
        Headers session;
        int status;
        QString errorText;
    } cases[] = {
        {"id beyond 64 bits",
         QStringLiteral("/api/v1/messages/99999999999999999999/attachments"),
         {filePart("f", "x")},
         m_annSession,
         400,
         QStringLiteral("Message ID required")},
        {"no file",
         attachPath(m_message),
         {jsonPart("{}")},
         m_annSession,
         400,
         QStringLiteral("At least one attachment required")},
        {"no message",
         attachPath(m_message + 1000),
         {filePart("f", "x")},
         m_annSession,
         404,
         http_request_processor_impl::JsonResponse::notFound().errorText()},
        // A message of a room the caller is not in is answered as a missing one.
        {"outsider",
         attachPath(m_message),
         {filePart("f", "x")},
         cookie(newSessionId(m_bob)),
         404,
         http_request_processor_impl::JsonResponse::notFound().errorText()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Reply refused = upload(testCase.path, testCase.parts, testCase.session);
        EXPECT_EQ(refused.status, testCase.status);
        // A missing message's answer carries the one text of every missing id.
        EXPECT_TRUE(testCase.errorText.isEmpty() ? errorText(refused).isEmpty()
                                                 : errorText(refused).startsWith(testCase.errorText))
            << qPrintable(errorText(refused));
    }
    EXPECT_EQ(attachmentsOf(m_message).size(), 2);
}

// The message and its files are committed; the turn that then marks the files ready also holds another client's
// write and rolls back. The answer says what is stored and what is not ready, and never that nothing was done: a
// browser told so would post the message again.
TEST_F(WebApiFilesUploadTest, FilesStoredWhoseVerificationsTurnRollsBackAreAnsweredAsStoredButNotReady)
{
    struct Case {
        const char *name;
        QString path;
        QList<Part> parts;
    };
    const Case cases[] = {
        {"share files",
         sharePath(QStringLiteral("?roomId=%1").arg(m_three)),
         {jsonPart(R"({"content":"with files"})"), filePart("a.txt", "aaa"), filePart("b.txt", "bb")}},
        {"attach files", attachPath(m_message), {filePart("c.txt", "c")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = engine()->attachmentEngine()->attachmentCount();
        Reply reply;
        {
            // Every hand-over from a pool once the request's own rows are committed: the verifications', whose
            // turns another client's write then joins.
            RolledBackHandOvers handOvers(
                [&](int) {
                    return !CommitGate::isHolding() && engine()->attachmentEngine()->attachmentCount() > before;
                },
                {}, [&] { insertTextMessage(m_bob, m_two, 0, 9000, QStringLiteral("another client's")); });
            reply = upload(c.path, c.parts, m_annSession);
            ASSERT_GE(handOvers.rolledBack, 1);
        }
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        QStringList names;
        for (const QJsonValue &name : reply.json.value(QStringLiteral("notReadyFileNames")).toArray())
            names.append(name.toString());
        const qint64 stored = engine()->attachmentEngine()->attachmentCount() - before;
        if (c.path.contains(QLatin1String("share-files"))) {
            EXPECT_EQ(names, QStringList({"a.txt", "b.txt"}));
            EXPECT_EQ(stored, 2);
            EXPECT_EQ(latestOfAnn(m_three).text(), QStringLiteral("with files"));
        } else {
            EXPECT_EQ(names, QStringList({"c.txt"}));
            EXPECT_EQ(stored, 1);
        }
        // Stored whole; their verification waits for the next start.
        const QList<Attachment> attachments = attachmentsOf(
            c.path.contains(QLatin1String("share-files")) ? latestOfAnn(m_three).textMessageId() : m_message);
        ASSERT_FALSE(attachments.isEmpty());
        EXPECT_EQ(attachments.last().attachmentState().value(),
                  AttachmentState::ChecksumVerificationOnServerSideInProgress);
        EXPECT_EQ(storedFile(attachments.last().attachmentId()), c.parts.last().content);
    }
}

// The room's rule is asked before any file is copied. With the staging folder unusable (a file in its place), a
// user who may post meets the copy's failure; one who may not is refused as ever, the copy never tried.
TEST_F(WebApiFilesUploadTest, TheRulesOfTheMessageAndOfItsFilesAreAskedBeforeAnyFileIsCopied)
{
    const QString attachmentsDir = QDir::cleanPath(
        QFileInfo(server()->attachmentFileStorage()->attachmentFilePath(1)).absolutePath() + QStringLiteral("/../.."));
    ASSERT_TRUE(QDir().mkpath(attachmentsDir));
    ASSERT_TRUE(FileUtil::writeAll(attachmentsDir + QStringLiteral("/staging"), "in the way"));
    const qint64 bobsMessage = insertTextMessage(m_bob, m_two, 0, 2000, QStringLiteral("bob's")).textMessageId();

    const struct {
        const char *name;
        QString path;
        QList<Part> parts;
        int status;
    } cases[] = {
        {"share into a room of others",
         sharePath(QStringLiteral("?roomId=%1").arg(m_two)),
         {jsonPart(R"({"content":"not mine to post"})"), filePart("f.txt", "x")},
         404},
        {"attach to a message in a room of others", attachPath(bobsMessage), {filePart("f.txt", "x")}, 404},
        {"share into her own room",
         sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
         {jsonPart(R"({"content":"copy fails"})"), filePart("f.txt", "x")},
         500},
        {"attach to her own message", attachPath(m_message), {filePart("f.txt", "x")}, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = upload(c.path, c.parts, m_annSession);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
    }
    EXPECT_TRUE(latestOfAnn(m_two).isNull());
    EXPECT_NE(latestOfAnn(m_one).text(), QStringLiteral("copy fails"));
    EXPECT_TRUE(attachmentsOf(bobsMessage).isEmpty());
    EXPECT_TRUE(attachmentsOf(m_message).isEmpty());
}

// Once a room's message and files are committed, a later room that fails does not make the answer a failure: a
// browser told so would post the message again where it is stored. The answer names the rooms served and the
// files not ready.
TEST_F(WebApiFilesUploadTest, ARoomThatFailsAfterAnotherWasServedIsAnsweredWithTheRoomsServed)
{
    finishTurn();
    execDirect(QStringLiteral("CREATE TRIGGER REFUSE_WRITE BEFORE INSERT ON TEXT_MESSAGE WHEN NEW.ROOM_ID = %1 "
                              "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END")
                   .arg(m_three)
                   .toUtf8());
    const Reply reply =
        upload(sharePath(QStringLiteral("?roomId=%1&roomId=%2").arg(m_one).arg(m_three)),
               {jsonPart(R"({"content":"two rooms"})"), filePart("f.txt", "x")}, m_annSession);
    EXPECT_EQ(reply.status, 202) << reply.body.constData();
    EXPECT_EQ(reply.json.value(QStringLiteral("storedRoomIds")).toArray(), QJsonArray({m_one}));
    EXPECT_TRUE(reply.json.value(QStringLiteral("notReadyFileNames")).toArray().isEmpty());
    EXPECT_EQ(latestOfAnn(m_one).text(), QStringLiteral("two rooms"));
    EXPECT_TRUE(latestOfAnn(m_three).isNull());
    const QList<Attachment> attachments = attachmentsOf(latestOfAnn(m_one).textMessageId());
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.first().attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);

    // The message alone, without a file: the second room's failure rolls back nothing of the first room's, whose
    // message is committed before the second room is served, and the answer names only what is stored.
    finishTurn();
    const Reply textOnly = upload(sharePath(QStringLiteral("?roomId=%1&roomId=%2").arg(m_one).arg(m_three)),
                                  {jsonPart(R"({"content":"text only"})")}, m_annSession);
    execDirect("DROP TRIGGER REFUSE_WRITE");
    finishTurn();
    const bool isStoredInTheFirst = latestOfAnn(m_one).text() == QStringLiteral("text only");
    EXPECT_TRUE(isStoredInTheFirst);
    EXPECT_EQ(textOnly.status, isStoredInTheFirst ? 202 : 503) << textOnly.body.constData();
    EXPECT_TRUE(latestOfAnn(m_three).isNull());
}

// An attachment whose record cannot be written is a failure of the server, not a refusal of the file: the answer
// says "not carried out", and no file is left for it.
TEST_F(WebApiFilesUploadTest, AFileWhoseRecordCannotBeWrittenIsAnsweredAsAFailureNotARefusal)
{
    finishTurn();
    execDirect("CREATE TRIGGER REFUSE_ATTACHMENT BEFORE INSERT ON ATTACHMENT "
               "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END");
    const Reply reply = upload(sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
                               {jsonPart(R"({"content":"with a file"})"), filePart("f.txt", "x")}, m_annSession);
    execDirect("DROP TRIGGER REFUSE_ATTACHMENT");
    finishTurn();
    EXPECT_EQ(reply.status, 503) << reply.body.constData();
    const TextMessage latest = latestOfAnn(m_one);
    if (!latest.isNull())
        EXPECT_TRUE(attachmentsOf(latest.textMessageId()).isEmpty());
}

// A record refused while several files are created: within one room the message and the files before it go with
// the turn, and the answer says nothing was done; in a second room, the first room's message and file are
// committed already, and the answer names that room.
TEST_F(WebApiFilesUploadTest, AFileRecordThatFailsAmongOthersIsAnsweredByWhatIsStored)
{
    const qint64 before = engine()->attachmentEngine()->attachmentCount();
    const struct {
        const char *name;
        QString refused; // the trigger's condition on the new attachment row
        QString path;
        QList<Part> parts;
        int status;
        QJsonArray storedRoomIds;
    } cases[] = {
        {"second file of a shared message", QStringLiteral("NEW.FILE_NAME = 'b.txt'"), sharePath(QStringLiteral("?roomId=%1").arg(m_one)),
         {jsonPart(R"({"content":"one room"})"), filePart("a.txt", "a"), filePart("b.txt", "b")}, 503, {}},
        {"second file attached to a message", QStringLiteral("NEW.FILE_NAME = 'b.txt'"), attachPath(m_message),
         {filePart("a.txt", "a"), filePart("b.txt", "b")}, 503, {}},
        {"the file of the second room", QStringLiteral("NEW.ROOM_ID = %1").arg(m_three),
         sharePath(QStringLiteral("?roomId=%1&roomId=%2").arg(m_one).arg(m_three)),
         {jsonPart(R"({"content":"two rooms"})"), filePart("a.txt", "a")}, 202, QJsonArray({m_one})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        finishTurn();
        execDirect(QStringLiteral("CREATE TRIGGER REFUSE_ATTACHMENT BEFORE INSERT ON ATTACHMENT WHEN %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END")
                       .arg(c.refused)
                       .toUtf8());
        const Reply reply = upload(c.path, c.parts, m_annSession);
        execDirect("DROP TRIGGER REFUSE_ATTACHMENT");
        finishTurn();
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.json.value(QStringLiteral("storedRoomIds")).toArray(), c.storedRoomIds);
        EXPECT_TRUE(latestOfAnn(m_three).isNull());
        if (c.status == 503)
            EXPECT_NE(latestOfAnn(m_one).text(), QStringLiteral("one room"));
    }
    // Only the first room's file of the last case is stored, whole and ready; nothing of the failed ones is.
    EXPECT_EQ(latestOfAnn(m_one).text(), QStringLiteral("two rooms"));
    EXPECT_TRUE(attachmentsOf(m_message).isEmpty());
    ASSERT_EQ(engine()->attachmentEngine()->attachmentCount() - before, 1);
    const QList<Attachment> stored = attachmentsOf(latestOfAnn(m_one).textMessageId());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);
    EXPECT_EQ(storedFile(stored.first().attachmentId()), QByteArray("a"));
}

// The second room's copies find the disk full once the first room's message and files are committed: the answer
// is the 202 that names the room stored, not the 507 that would have the browser post both again, and nothing is
// stored twice or in the second room.
TEST_F(WebApiFilesUploadTest, ASecondRoomThatFindsTheDiskFullIsAnsweredWithTheRoomStored)
{
    using namespace webapi_files_upload_test;
    finishTurn();
    // The attachments folder holds the hash folders, two levels above each file.
    const QString attachments =
        server()->attachmentFileStorage()->attachmentFilePath(1).section(QLatin1Char('/'), 0, -4);
    ASSERT_TRUE(QDir().mkpath(attachments));
    ASSERT_EQ(QFileInfo(attachments).canonicalFilePath(), attachments);
    {
        const std::lock_guard<std::mutex> lock(g_fullDiskLock);
        g_fullStaging = QFile::encodeName(attachments + QStringLiteral("/staging/")).toStdString();
        g_syncsBeforeFull = 2;
    }
    const auto diskBack = [] {
        const std::lock_guard<std::mutex> lock(g_fullDiskLock);
        g_fullStaging.clear();
    };
    const auto diskBackAtTheEnd = qScopeGuard(diskBack);
    LogCapture log(QtWarningMsg);
    const Reply reply =
        upload(sharePath(QStringLiteral("?roomId=%1&roomId=%2").arg(m_one).arg(m_three)),
               {jsonPart(R"({"content":"full disk"})"), filePart("a.txt", "first"), filePart("b.txt", "second")},
               m_annSession);
    diskBack();
    EXPECT_EQ(reply.status, 202) << reply.body.constData();
    EXPECT_EQ(reply.json.value(QStringLiteral("storedRoomIds")).toArray(), QJsonArray({m_one}));
    EXPECT_TRUE(reply.json.value(QStringLiteral("notReadyFileNames")).toArray().isEmpty());
    EXPECT_TRUE(log.messages(QtWarningMsg).join(QLatin1Char('\n')).contains(QStringLiteral("The disk is full")));
    finishTurn();
    const TextMessage stored = latestOfAnn(m_one);
    EXPECT_EQ(stored.text(), QStringLiteral("full disk"));
    EXPECT_TRUE(latestOfAnn(m_three).isNull());
    const QList<Attachment> files = attachmentsOf(stored.textMessageId());
    ASSERT_EQ(files.size(), 2);
    for (const Attachment &file : files) {
        EXPECT_EQ(file.attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);
        EXPECT_EQ(storedFile(file.attachmentId()), file.fileName() == QStringLiteral("a.txt") ? "first" : "second");
    }
    // One message of the upload, with its two files: nothing of it stored twice, and no copy left in staging.
    const QList<TextMessage> messages =
        engine()->textMessageEngine()->textMessagesByRoomIdAfterTextMessageId(m_one, 0, 1000).textMessages();
    EXPECT_EQ(std::count_if(messages.cbegin(), messages.cend(),
                            [](const TextMessage &m) { return m.text() == QStringLiteral("full disk"); }),
              1);
    EXPECT_TRUE(QDir(attachments + QStringLiteral("/staging")).isEmpty(QDir::Files | QDir::Hidden));
}

// The message and its files are committed; the write that marks the second file ready fails. That file is stored
// but not ready, the others are ready, and the answer says so instead of "not carried out".
TEST_F(WebApiFilesUploadTest, AFileWhoseVerificationCannotBeWrittenIsAnsweredAsStoredButNotReady)
{
    finishTurn();
    execDirect(QStringLiteral("CREATE TRIGGER REFUSE_READY BEFORE UPDATE ON ATTACHMENT WHEN NEW.FILE_NAME = 'b.txt' "
                              "AND NEW.ATTACHMENT_STATE = %1 BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END")
                   .arg(int(AttachmentState::ReadyForDownloadFromServerToClient))
                   .toUtf8());
    const struct {
        const char *name;
        QString path;
        QList<Part> parts;
    } cases[] = {
        {"share files",
         sharePath(QStringLiteral("?roomId=%1").arg(m_three)),
         {jsonPart(R"({"content":"three files"})"), filePart("a.txt", "aaa"), filePart("b.txt", "bb"),
          filePart("c.txt", "c")}},
        {"attach files", attachPath(m_message), {filePart("a.txt", "aaa"), filePart("b.txt", "bb")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = upload(c.path, c.parts, m_annSession);
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        EXPECT_EQ(reply.json.value(QStringLiteral("notReadyFileNames")).toArray(), QJsonArray({"b.txt"}));
        const qint64 messageId =
            c.path.contains(QLatin1String("share-files")) ? latestOfAnn(m_three).textMessageId() : m_message;
        const QList<Attachment> attachments = attachmentsOf(messageId);
        ASSERT_EQ(attachments.size(), c.parts.size() - (c.parts.first().content.startsWith('{') ? 1 : 0));
        for (const Attachment &attachment : attachments) {
            SCOPED_TRACE(qPrintable(attachment.fileName()));
            EXPECT_EQ(attachment.attachmentState().value(),
                      attachment.fileName() == QStringLiteral("b.txt")
                          ? AttachmentState::ChecksumVerificationOnServerSideInProgress
                          : AttachmentState::ReadyForDownloadFromServerToClient);
        }
    }
    execDirect("DROP TRIGGER REFUSE_READY");
}

// A file in the way of the folder an uploaded file goes to: the file stays in staging, the answer says it is stored
// but not ready, and once the way is clear it comes into place and is verified while the server runs.
TEST_F(WebApiFilesUploadTest, AFileThatCannotBePutInPlaceIsAnsweredAsNotReadyAndPlacedLater)
{
    AttachmentFileStorage *storage = server()->attachmentFileStorage();
    QStringList blockers;
    for (qint64 id = 1; id <= 4; ++id) {
        const QString folder = QFileInfo(storage->attachmentFilePath(id)).absolutePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
        if (!QFileInfo::exists(folder)) {
            ASSERT_TRUE(FileUtil::writeAll(folder, "in the way"));
            blockers.append(folder);
        }
    }
    const struct {
        const char *name;
        QString path;
        QList<Part> parts;
    } cases[] = {
        {"share files",
         sharePath(QStringLiteral("?roomId=%1").arg(m_three)),
         {jsonPart(R"({"content":"blocked"})"), filePart("a.txt", "aaa")}},
        {"attach files", attachPath(m_message), {filePart("b.txt", "bb")}},
    };
    QList<qint64> ids;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = upload(c.path, c.parts, m_annSession);
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        EXPECT_EQ(reply.json.value(QStringLiteral("notReadyFileNames")).toArray(),
                  QJsonArray({QString::fromLatin1(c.parts.last().head.split('"').at(3))}));
        const qint64 messageId =
            c.path.contains(QLatin1String("share-files")) ? latestOfAnn(m_three).textMessageId() : m_message;
        const QList<Attachment> attachments = attachmentsOf(messageId);
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments.first().attachmentState().value(),
                  AttachmentState::ChecksumVerificationOnServerSideInProgress);
        ids.append(attachments.first().attachmentId());
    }
    for (const QString &blocker : std::as_const(blockers))
        ASSERT_TRUE(QFile::remove(blocker));
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(waitFor([&] {
            return engine()->attachmentEngine()->attachmentByAttachmentId(ids.at(i)).attachmentState().value()
                   == AttachmentState::ReadyForDownloadFromServerToClient;
        }));
        EXPECT_EQ(storedFile(ids.at(i)), cases[i].parts.last().content);
    }
}

} // namespace

/*
 * Fetches attachments and avatar pictures through the web API and checks the status, headers and
 * body of each answer. The fixture first stores the rooms, memberships and one message; the tests
 * then add files or pictures through the server's engines and ask for them with the session of
 * ann, bob or carol. An attachment takes three steps in order: a record, the bytes stored under
 * the record's id, and the state that allows its download. Tests of refusals leave out a step or
 * choose another state.
 */
#include "webapi_fixture.h"

#include "json_response/json_response.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "engine.h"
#include "room_dao.h"
#include "user_picture_engine.h"

#include <QBuffer>
#include <QImage>

namespace {

// Ann and bob share the public room with bob's message, and a private room; carol is in neither.
class WebApiFilesDownloadTest : public WebApiTeamFixture
{
protected:
    void SetUp() override
    {
        // The base class supplies the storage, the users and the public room used below, so its
        // set-up has to run first.
        WebApiTeamFixture::SetUp();
        RoomDao *rooms = storage()->roomDao();
        m_private = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(Room(m_private, RoomType::Private, QString(), RoomProperties(), 100, 200));
        addMember(m_ann, m_private);
        addMember(m_bob, m_private);
        // Every attachment of these tests belongs to this message in the public room, which is why
        // ann can fetch them and carol gets a 404.
        m_message = insertTextMessage(m_bob, m_room).textMessageId();
    }

    // A finished upload of the bytes under the name.
    qint64 addAttachment(const QString &fileName, const QByteArray &data)
    {
        AttachmentEngine *attachments = engine()->attachmentEngine();
        // The record comes first because its id names the place where the bytes are written.
        const Attachment attachment = attachments->createAttachment(m_message, fileName, data.size());
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning an id cannot do.
        EXPECT_TRUE(server()->attachmentFileStorage()->writeAttachmentFile(attachment.attachmentId(), data));
        // Until this state is set, a request for the file is answered with 409.
        attachments->updateAttachmentState(attachment.attachmentId(),
                                           AttachmentState::ReadyForDownloadFromServerToClient);
        return attachment.attachmentId();
    }
    static QString filePath(qint64 attachmentId, const QString &encodedName)
    {
        // The caller passes the name already percent-encoded. It is appended after arg() has run,
        // so an escape such as %20 cannot be taken for a place marker.
        return QStringLiteral("/api/v1/attachments/%1/").arg(attachmentId) + encodedName;
    }
    static QByteArray jpeg(Qt::GlobalColor color)
    {
        QImage image(32, 32, QImage::Format_RGB32);
        // One colour fills the picture, so pictures of different colours give thumbnails that can
        // be told apart.
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    qint64 m_private = 0, m_message = 0;
};

TEST_F(WebApiFilesDownloadTest, AnAttachmentIsItsJsonFormOrItsFileByExactName)
{
    const qint64 id = addAttachment(QStringLiteral("report.txt"), "the report\n");
    // Without a name after the id the route answers with the attachment's JSON; with the name it
    // answers with the file.
    const Reply json = get(QStringLiteral("/api/v1/attachments/%1").arg(id), m_annSession);
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.json.value(QStringLiteral("attachmentId")).toInteger(), id);
    EXPECT_EQ(json.json.value(QStringLiteral("fileName")).toString(), QStringLiteral("report.txt"));

    const Reply file = get(filePath(id, QStringLiteral("report.txt")), m_annSession);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "the report\n");
    EXPECT_EQ(file.header("Content-Type"), "text/plain");
    // "the report" is 10 bytes and the line feed makes 11.
    EXPECT_EQ(file.header("Content-Length"), "11");
    EXPECT_EQ(file.header("Content-Disposition"), "attachment; filename=\"report.txt\"; filename*=UTF-8''report.txt");
    // The content comes from users: nosniff keeps a browser from guessing another type than the
    // declared one, and sandbox denies scripts to a file opened as a page.
    EXPECT_EQ(file.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(file.header("Content-Security-Policy"), "sandbox");
    // Who may read the file depends on the session, so shared caches must not keep it; the user's
    // own browser may for 86400 seconds, one day.
    EXPECT_EQ(file.header("Cache-Control"), "private, max-age=86400");

    // The names differ in case, by a trailing space (%20 decoded) and entirely. Each gets the same
    // text as a missing id.
    for (const QString &wrongName :
         {QStringLiteral("REPORT.txt"), QStringLiteral("report.txt%20"), QStringLiteral("other")}) {
        SCOPED_TRACE(qPrintable(wrongName));
        const Reply missed = get(filePath(id, wrongName), m_annSession);
        EXPECT_EQ(missed.status, 404);
        EXPECT_EQ(missed.json.value(QStringLiteral("errorText")).toString(),
                  http_request_processor_impl::JsonResponse::notFound().errorText());
    }
}

TEST_F(WebApiFilesDownloadTest, OnlyRasterImagesAndPdfAreShownInlineAndNamesAreMadeSafeForTheHeader)
{
    // Each row holds the stored name, its encoded form for the URL and the two expected headers.
    // HTML and SVG can carry scripts, so they are attachments although browsers can show them. In
    // the last row the quoted form drops the quote, CR and LF, giving abSet-Cookie: x=1, while
    // filename* keeps them as %22, %0D and %0A.
    const struct {
        QString fileName;
        QString requested;
        QByteArray contentType;
        QByteArray disposition;
    } cases[] = {
        {QStringLiteral("photo.png"), QStringLiteral("photo.png"), "image/png",
         "inline; filename=\"photo.png\"; filename*=UTF-8''photo.png"},
        {QStringLiteral("paper.pdf"), QStringLiteral("paper.pdf"), "application/pdf",
         "inline; filename=\"paper.pdf\"; filename*=UTF-8''paper.pdf"},
        {QStringLiteral("page.html"), QStringLiteral("page.html"), "text/html",
         "attachment; filename=\"page.html\"; filename*=UTF-8''page.html"},
        {QStringLiteral("drawing.svg"), QStringLiteral("drawing.svg"), "image/svg+xml",
         "attachment; filename=\"drawing.svg\"; filename*=UTF-8''drawing.svg"},
        {QStringLiteral("Grüße 100%.txt"), QStringLiteral("Gr%C3%BC%C3%9Fe%20100%25.txt"), "text/plain",
         "attachment; filename=\"Grüße 100%.txt\"; filename*=UTF-8''Gr%C3%BC%C3%9Fe%20100%25.txt"},
        {QStringLiteral("a\"b\r\nSet-Cookie: x=1"), QStringLiteral("a%22b%0D%0ASet-Cookie%3A%20x%3D1"),
         "application/octet-stream",
         "attachment; filename=\"abSet-Cookie: x=1\"; filename*=UTF-8''a%22b%0D%0ASet-Cookie%3A%20x%3D1"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(qPrintable(testCase.requested));
        const qint64 id = addAttachment(testCase.fileName, "content");
        const Reply reply = get(filePath(id, testCase.requested), m_annSession);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "content");
        EXPECT_EQ(reply.header("Content-Type"), testCase.contentType);
        EXPECT_EQ(QString::fromUtf8(reply.header("Content-Disposition")), QString::fromUtf8(testCase.disposition));
        // A CR LF passed on from the file name would end the header line and let the rest of the
        // name become a header of its own.
        EXPECT_TRUE(reply.header("Set-Cookie").isEmpty());
    }
}

TEST_F(WebApiFilesDownloadTest, DownloadsResumeByByteRangesGuardedByTheEntityTag)
{
    QByteArray data(100000, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which matches no power-of-two block, so misplaced data
    // shows: byte 60000 is 11, byte 0 is 0.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    const qint64 id = addAttachment(QStringLiteral("data.bin"), data);
    const QString path = filePath(id, QStringLiteral("data.bin"));
    const Reply whole = get(path, m_annSession);
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, data);
    const QByteArray etag = whole.header("ETag");
    // The If-Range row below needs a real tag to send back.
    ASSERT_FALSE(etag.isEmpty());
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");

    // Range ends are inclusive, so 10-19 is ten bytes, and 99990- is the last ten of 100000. A tag
    // that does not match makes the server ignore the range and send the whole file with 200. A
    // start at 200000 lies past the end: 416 and no body.
    const struct {
        Headers headers;
        int status;
        QByteArray body;
    } cases[] = {
        {{{"Range", "bytes=10-19"}}, 206, data.mid(10, 10)},
        {{{"Range", "bytes=99990-"}, {"If-Range", etag}}, 206, data.mid(99990)},
        {{{"Range", "bytes=10-19"}, {"If-Range", "\"changed\""}}, 200, data},
        {{{"Range", "bytes=200000-"}}, 416, QByteArray()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.headers.first().second.constData());
        const Reply reply = get(path, m_annSession + testCase.headers);
        EXPECT_EQ(reply.status, testCase.status);
        EXPECT_EQ(reply.body, testCase.body);
    }

    // curl resumes a download where a previous one stopped.
    const QString partial = m_dir.filePath(QStringLiteral("partial.bin"));
    {
        // The inner block closes the file, so all 60000 bytes are on disk before curl looks at its
        // size.
        QFile file(partial);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data.left(60000));
    }
    QByteArray output;
    // With "-C -" curl takes the offset from the size of the output file and asks for byte 60000
    // onwards. The body goes to that file, so the captured output is just the status code from -w.
    ASSERT_EQ(curl({QStringLiteral("-H"), QString::fromLatin1("Cookie: " + m_annSession.first().second),
                    QStringLiteral("-C"), QStringLiteral("-"), QStringLiteral("-o"), partial, QStringLiteral("-w"),
                    QStringLiteral("%{http_code}"), baseUrl() + path},
                   &output),
              0);
    EXPECT_EQ(output, "206");
    QFile resumed(partial);
    ASSERT_TRUE(resumed.open(QIODevice::ReadOnly));
    EXPECT_EQ(resumed.readAll(), data);
}

TEST_F(WebApiFilesDownloadTest, DownloadRefusals)
{
    const qint64 id = addAttachment(QStringLiteral("f.txt"), "x");
    // This one has a record but no bytes and no later state, as when an upload has not begun.
    const Attachment unfinished = engine()->attachmentEngine()->createAttachment(m_message, QStringLiteral("u.txt"), 5);
    const struct {
        const char *name;
        QString path;
        Headers session;
        int status;
    } cases[] = {
        // An attachment the caller may not see is answered as one that does not exist.
        {"outsider", filePath(id, QStringLiteral("f.txt")), cookie(newSessionId(m_carol)), 404},
        {"no such attachment", filePath(id + 1000, QStringLiteral("f.txt")), m_annSession, 404},
        {"no file yet", filePath(unfinished.attachmentId(), QStringLiteral("u.txt")), m_annSession, 409},
        {"two names", filePath(id, QStringLiteral("f.txt/f.txt")), m_annSession, 400},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Reply reply = get(testCase.path, testCase.session);
        EXPECT_EQ(reply.status, testCase.status);
        // "x" is the content of the finished file, which no refusal may contain.
        EXPECT_NE(reply.body, "x");
    }
}

TEST_F(WebApiFilesDownloadTest, OnlyAReadyAttachmentIsServedOthersAreAConflictNamingTheirState)
{
    // A browser saves whatever a 200 brings as the whole file: a half upload or bytes that failed their checksum
    // must not pass for one.
    const QByteArray whole(1048576, 'w');
    // The record always declares the full 1 MiB; storedBytes is what really lies in storage. The
    // checksum rows store every byte and are still refused, so the state decides, not the size.
    const struct {
        AttachmentState::Value state;
        qsizetype storedBytes;
    } cases[] = {
        {AttachmentState::UploadFromClientToServerInProgress, 100000},
        {AttachmentState::UploadFromClientToServerFailed, 100000},
        {AttachmentState::ChecksumVerificationOnServerSideInProgress, whole.size()},
        {AttachmentState::ChecksumVerificationOnServerSideMismatch, whole.size()},
        {AttachmentState::ChecksumVerificationOnServerSideFailed, whole.size()},
        {AttachmentState::ReadyForDownloadFromServerToClient, whole.size()},
    };
    AttachmentEngine *attachments = engine()->attachmentEngine();
    for (const auto &testCase : cases) {
        const AttachmentState state(testCase.state);
        SCOPED_TRACE(qPrintable(state.name()));
        const Attachment created = attachments->createAttachment(m_message, QStringLiteral("big.bin"), whole.size());
        ASSERT_TRUE(server()->attachmentFileStorage()->writeAttachmentFile(created.attachmentId(),
                                                                           whole.left(testCase.storedBytes)));
        attachments->updateAttachmentState(created.attachmentId(), state);

        const Reply reply = get(filePath(created.attachmentId(), QStringLiteral("big.bin")), m_annSession);
        if (testCase.state == AttachmentState::ReadyForDownloadFromServerToClient) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, whole);
            continue;
        }
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(reply.json.value(QStringLiteral("httpStatusCode")).toInt(), 409);
        // The error text names the state, so the caller can tell an upload in progress from a
        // failed checksum.
        EXPECT_TRUE(reply.json.value(QStringLiteral("errorText")).toString().contains(state.name()))
            << reply.body.constData();
        EXPECT_EQ(reply.header("Content-Disposition"), QByteArray());
        // The smallest stored piece is 100000 bytes, so a body this short cannot carry the file.
        EXPECT_LT(reply.body.size(), 1000);
    }
}

TEST_F(WebApiFilesDownloadTest, AvatarsAreThumbnailsOfUsersAndOfTheOtherMemberOfAPrivateRoom)
{
    UserPictureEngine *pictures = engine()->userPictureEngine();
    EXPECT_FALSE(pictures->createOrUpdateUserPicture(m_bob, jpeg(Qt::red), UserPictureProperties()).isRefused());
    // The expected bytes come from the engine, because the route serves the thumbnail and not the
    // uploaded picture.
    const QByteArray bobThumbnail = pictures->userThumbnailByUserId(m_bob);
    ASSERT_FALSE(bobThumbnail.isEmpty());

    const Reply bob = get(QStringLiteral("/api/v1/users/%1/avatar.jpg").arg(m_bob), m_annSession);
    EXPECT_EQ(bob.status, 200);
    EXPECT_EQ(bob.body, bobThumbnail);
    EXPECT_EQ(bob.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(bob.header("Content-Disposition"), "inline; filename=\"avatar.jpg\"");
    // The dot of the route matches any character.
    EXPECT_EQ(get(QStringLiteral("/api/v1/users/%1/avatarXjpg").arg(m_bob), m_annSession).body, bobThumbnail);
    // This has to come before ann's picture is stored further down.
    EXPECT_EQ(get(QStringLiteral("/api/v1/users/%1/avatar.jpg").arg(m_ann), m_annSession).status, 404);

    // One URL, two answers: ann gets bob's thumbnail here and bob gets ann's.
    const QString privateAvatar = QStringLiteral("/api/v1/rooms/%1/avatar.jpg").arg(m_private);
    EXPECT_EQ(get(privateAvatar, m_annSession).body, bobThumbnail);
    // Bob sees ann's picture, and there is none.
    EXPECT_EQ(get(privateAvatar, cookie(newSessionId(m_bob))).status, 404);
    EXPECT_FALSE(pictures->createOrUpdateUserPicture(m_ann, jpeg(Qt::blue), UserPictureProperties()).isRefused());
    EXPECT_EQ(get(privateAvatar, cookie(newSessionId(m_bob))).body, pictures->userThumbnailByUserId(m_ann));
    // The public room has no avatar, even though ann and bob are both in it and have pictures by
    // now.
    EXPECT_EQ(get(QStringLiteral("/api/v1/rooms/%1/avatar.jpg").arg(m_room), m_annSession).status, 404);
    // Both pictures exist at this point, so carol's 404 comes from her not being a member.
    EXPECT_EQ(get(privateAvatar, cookie(newSessionId(m_carol))).status, 404);
}

} // namespace

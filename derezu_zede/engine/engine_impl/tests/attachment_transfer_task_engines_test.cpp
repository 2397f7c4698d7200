/*
 * Runs one set of typed tests over the upload and the download task engine, then tests the
 * clean-up sweep on the download engine alone. The typed tests reach an engine solely through a
 * traits struct, so a test body is written once and compiled per kind. A test usually inserts an
 * attachment, creates a task for it, clears the recorded events, acts, and then checks three
 * things: the events, the captured log and what the engine returns on reading back. The clearing
 * matters, because creating a task is itself announced and would otherwise be counted with the
 * step under test.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "attachment_download_task_engine.h"
#include "attachment_engine_events.h"
#include "attachment_upload_task_engine.h"
#include "impl/attachment_transfer_task_engine_impls.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The upload and the download task engine are one design; these tell the typed tests the names of each.
struct UploadTasks {
    using Task = AttachmentUploadTask;
    using CreatedEvent = AttachmentUploadTaskCreatedEngineEvent;
    using UpdatedEvent = AttachmentUploadTaskUpdatedEngineEvent;
    using DeletedEvent = AttachmentUploadTaskDeletedEngineEvent;
    // Serves as the stem of both the event names and the critical lines: with "DeletedEngineEvent"
    // added it gives the name the recorder reports, and with nothing added the one the log lines
    // start with.
    static constexpr const char *name = "AttachmentUploadTask";

    // Yields an active or a paused task. A completed one cannot be had from here, so the sweep
    // tests build theirs directly.
    static Task task(qint64 attachmentId, const QString &path, bool paused = false)
    {
        return Task(attachmentId, path, paused ? AttachmentUploadTaskState::Paused : AttachmentUploadTaskState::Active);
    }
    static AttachmentUploadTaskEngine *tasks(Engine *engine) { return engine->attachmentUploadTaskEngine(); }
    static void create(Engine *e, const Task &task) { tasks(e)->createAttachmentUploadTask(task); }
    static void update(Engine *e, const Task &task) { tasks(e)->updateAttachmentUploadTask(task); }
    static void remove(Engine *e, qint64 id) { tasks(e)->deleteAttachmentUploadTaskByAttachmentId(id); }
    static void removeAll(Engine *e, const FlatSet<qint64> &ids)
    {
        tasks(e)->deleteAttachmentUploadTasksByAttachmentIds(ids);
    }
    // For an id without a task the result is a null task, which the refusal test relies on.
    static Task byId(Engine *e, qint64 id) { return tasks(e)->attachmentUploadTaskByAttachmentId(id); }
    static QList<Task> all(Engine *e) { return tasks(e)->allAttachmentUploadTasks(); }
    static const Task &createdTask(const CreatedEvent &event) { return event.attachmentUploadTask(); }
    // An update event carries both states, so new and old have separate accessors; swapping them
    // would make the update test fail on its first event.
    static const Task &newTask(const UpdatedEvent &event) { return event.attachmentUploadTask(); }
    static const Task &oldTask(const UpdatedEvent &event) { return event.oldAttachmentUploadTask(); }
    static const Task &deletedTask(const DeletedEvent &event) { return event.deletedAttachmentUploadTask(); }
};

// Must offer the same member names as UploadTasks, since the typed tests are compiled against
// both.
struct DownloadTasks {
    using Task = AttachmentDownloadTask;
    using CreatedEvent = AttachmentDownloadTaskCreatedEngineEvent;
    using UpdatedEvent = AttachmentDownloadTaskUpdatedEngineEvent;
    using DeletedEvent = AttachmentDownloadTaskDeletedEngineEvent;
    static constexpr const char *name = "AttachmentDownloadTask";

    static Task task(qint64 attachmentId, const QString &path, bool paused = false)
    {
        return Task(attachmentId, path,
                    paused ? AttachmentDownloadTaskState::Paused : AttachmentDownloadTaskState::Active);
    }
    static AttachmentDownloadTaskEngine *tasks(Engine *engine) { return engine->attachmentDownloadTaskEngine(); }
    static void create(Engine *e, const Task &task) { tasks(e)->createAttachmentDownloadTask(task); }
    static void update(Engine *e, const Task &task) { tasks(e)->updateAttachmentDownloadTask(task); }
    static void remove(Engine *e, qint64 id) { tasks(e)->deleteAttachmentDownloadTaskByAttachmentId(id); }
    static void removeAll(Engine *e, const FlatSet<qint64> &ids)
    {
        tasks(e)->deleteAttachmentDownloadTasksByAttachmentIds(ids);
    }
    static Task byId(Engine *e, qint64 id) { return tasks(e)->attachmentDownloadTaskByAttachmentId(id); }
    static QList<Task> all(Engine *e) { return tasks(e)->allAttachmentDownloadTasks(); }
    static const Task &createdTask(const CreatedEvent &event) { return event.attachmentDownloadTask(); }
    static const Task &newTask(const UpdatedEvent &event) { return event.attachmentDownloadTask(); }
    static const Task &oldTask(const UpdatedEvent &event) { return event.oldAttachmentDownloadTask(); }
    static const Task &deletedTask(const DeletedEvent &event) { return event.deletedAttachmentDownloadTask(); }
};

// The base members depend on no template parameter, but the tests derive from a class that does,
// which is why the test bodies write this-> before them.
template <typename Kind>
class AttachmentTransferTaskEngineTest : public EngineFixture
{
protected:
    using Task = typename Kind::Task;

    // The base set-up has to come first, as the insert works on the engine it prepares. The first
    // test counts exactly one event after its own action, so this insert must leave none in the
    // recorder.
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_textMessageId = insertMessageForAttachments();
    }

    QString name(const char *suffix) const { return QLatin1String(Kind::name) + QLatin1String(suffix); }

    qint64 m_textMessageId = 0;
};

using Kinds = ::testing::Types<UploadTasks, DownloadTasks>;
// Instantiates every TYPED_TEST of this suite once per kind, so the five bodies below make ten
// tests.
TYPED_TEST_SUITE(AttachmentTransferTaskEngineTest, Kinds);

} // namespace

// Tasks and attachments are compared by their text form, so a mismatch prints both values in
// readable form.
TYPED_TEST(AttachmentTransferTaskEngineTest, CreatingAnnouncesTheTaskWithItsAttachment)
{
    const Attachment attachment = this->insertAttachment(this->m_textMessageId);
    const typename TypeParam::Task task = TypeParam::task(attachment.attachmentId(), QStringLiteral("/tmp/f"));

    TypeParam::create(this->m_engine, task);

    ASSERT_EQ(this->events().size(), 1);
    // The template keyword is needed because the type of this->events() depends on the type
    // parameter; without it the "<" would be parsed as less-than.
    const auto *created = this->events().template as<typename TypeParam::CreatedEvent>(0);
    // An assertion rather than an expectation, since the pointer is dereferenced right after it.
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TypeParam::createdTask(*created).toString(), task.toString());
    EXPECT_EQ(created->attachment().toString(), attachment.toString());
    EXPECT_EQ(TypeParam::byId(this->m_engine, attachment.attachmentId()).toString(), task.toString());
}

// Two different refusals are provoked in turn, and afterwards the first task must stand as it was.
TYPED_TEST(AttachmentTransferTaskEngineTest, RefusesATaskForAMissingAttachmentOrASecondTask)
{
    const Attachment attachment = this->insertAttachment(this->m_textMessageId);
    TypeParam::create(this->m_engine, TypeParam::task(attachment.attachmentId(), QStringLiteral("/tmp/first")));
    // Drops the event of the valid creation, so the emptiness check at the end speaks for the two
    // refused calls alone.
    this->events().clear();

    {
        LogCapture log;
        // A single attachment was inserted, so an id 100 above it belongs to none.
        TypeParam::create(this->m_engine, TypeParam::task(attachment.attachmentId() + 100, QStringLiteral("/tmp/x")));
        EXPECT_EQ(log.singleCritical(),
                  QStringLiteral("Attachment not found by attachmentId= %1").arg(attachment.attachmentId() + 100));
    }
    {
        // A new capture for the second refusal keeps its line apart from that of the first.
        LogCapture log;
        TypeParam::create(this->m_engine, TypeParam::task(attachment.attachmentId(), QStringLiteral("/tmp/second")));
        // The two-argument form of arg() replaces both places in one pass, so a "%1" within the
        // attachment's text would not be filled in by mistake.
        EXPECT_EQ(log.singleCritical(),
                  QStringLiteral("%1 is already created for this attachment: \"%2\"")
                      .arg(this->name(""), attachment.toString()));
    }

    EXPECT_TRUE(this->events().isEmpty());
    const QList<typename TypeParam::Task> all = TypeParam::all(this->m_engine);
    ASSERT_EQ(all.size(), 1);
    // The path tells the two tasks apart: "/tmp/second" here would mean that the refused creation
    // had overwritten the stored task.
    EXPECT_EQ(all.first().filePathName(), QStringLiteral("/tmp/first"));
}

// The engine does not compare before it announces, so a listener may get an update in which
// nothing differs.
TYPED_TEST(AttachmentTransferTaskEngineTest, UpdatingAnnouncesTheNewAndTheOldTaskEvenWhenTheyAreEqual)
{
    const qint64 id = this->insertAttachment(this->m_textMessageId).attachmentId();
    const typename TypeParam::Task active = TypeParam::task(id, QStringLiteral("/tmp/f"));
    const typename TypeParam::Task paused = TypeParam::task(id, QStringLiteral("/tmp/f"), true);
    TypeParam::create(this->m_engine, active);
    this->events().clear();

    TypeParam::update(this->m_engine, paused);
    // Repeats the stored value. The first update goes from active to paused, this one from paused
    // to paused, and both must be heard.
    TypeParam::update(this->m_engine, paused);

    ASSERT_EQ(this->events().size(), 2);
    const auto *first = this->events().template as<typename TypeParam::UpdatedEvent>(0);
    const auto *second = this->events().template as<typename TypeParam::UpdatedEvent>(1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(TypeParam::newTask(*first).toString(), paused.toString());
    EXPECT_EQ(TypeParam::oldTask(*first).toString(), active.toString());
    // The old task of the second event is the result of the first update, which shows that the old
    // value is what was stored at the time of the call.
    EXPECT_EQ(TypeParam::oldTask(*second).toString(), paused.toString());
    EXPECT_EQ(TypeParam::byId(this->m_engine, id).toString(), paused.toString());
}

// The attachment exists here and just the task is missing, so the refusal concerns the task.
// Update and delete share one wording.
TYPED_TEST(AttachmentTransferTaskEngineTest, UpdatingOrDeletingAMissingTaskIsRefused)
{
    const qint64 id = this->insertAttachment(this->m_textMessageId).attachmentId();
    // The id is turned into a string first because the multi-argument arg() takes strings only.
    const QString expected =
        QStringLiteral("%1 not found by attachmentId= %2").arg(this->name(""), QString::number(id));
    {
        LogCapture log;
        TypeParam::update(this->m_engine, TypeParam::task(id, QStringLiteral("/tmp/f")));
        EXPECT_EQ(log.singleCritical(), expected);
    }
    {
        LogCapture log;
        TypeParam::remove(this->m_engine, id);
        EXPECT_EQ(log.singleCritical(), expected);
    }
    EXPECT_TRUE(this->events().isEmpty());
    EXPECT_TRUE(TypeParam::byId(this->m_engine, id).isNull());
}

// Four tasks with the paths /tmp/f0 to /tmp/f3 are made; the set names the first and the third
// along with two ids that have no task.
TYPED_TEST(AttachmentTransferTaskEngineTest, DeletingBySetRemovesExactlyTheTasksThatExist)
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i) {
        ids.append(this->insertAttachment(this->m_textMessageId).attachmentId());
        TypeParam::create(this->m_engine, TypeParam::task(ids.last(), QStringLiteral("/tmp/f%1").arg(i)));
    }
    this->events().clear();
    LogCapture log;

    // Ids without a task, one of them without an attachment, are passed over.
    TypeParam::removeAll(this->m_engine, FlatSet<qint64>{ids.at(0), ids.at(2), ids.at(3) + 50, -1});

    // Unlike deletion by a single id, deletion by set treats an unknown id as nothing to do and
    // logs no line.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(this->events().names(),
              (QStringList{this->name("DeletedEngineEvent"), this->name("DeletedEngineEvent")}));
    for (int i = 0; i < 2; ++i) {
        const auto *deleted = this->events().template as<typename TypeParam::DeletedEvent>(i);
        ASSERT_NE(deleted, nullptr);
        // Position i maps to task 2 * i: event 0 must be for ids[0] and /tmp/f0, event 1 for
        // ids[2] and /tmp/f2. The events are thus expected in ascending order of id.
        EXPECT_EQ(TypeParam::deletedTask(*deleted).attachmentId(), ids.at(2 * i));
        EXPECT_EQ(TypeParam::deletedTask(*deleted).filePathName(), QStringLiteral("/tmp/f%1").arg(2 * i));
    }
    QList<qint64> left;
    for (const auto &task : TypeParam::all(this->m_engine))
        left.append(task.attachmentId());
    // The survivors are compared as a list, so their order counts too.
    EXPECT_EQ(left, (QList<qint64>{ids.at(1), ids.at(3)}));
}

namespace {

// Works on real files, because the sweep judges a completed task by what lies at its path.
class AttachmentDownloadTaskSweepTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_textMessageId = insertMessageForAttachments();
    }

    // The sweep is called through the implementation class. The cast is unchecked and holds as
    // long as the engine hands out that implementation.
    engine_impl::AttachmentDownloadTaskEngineImpl *downloads() const
    {
        return static_cast<engine_impl::AttachmentDownloadTaskEngineImpl *>(m_engine->attachmentDownloadTaskEngine());
    }

    // A file of that many bytes in the temporary directory.
    QString fileOfSize(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        // The file is closed when this object goes out of scope, so all its bytes are on disk
        // before a sweep looks at the size. A size of 0 leaves an existing but empty file.
        QFile file(path);
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns a path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    qint64 m_textMessageId = 0;
};

} // namespace

// A task goes when it is completed and its file is missing or differs in size from the attachment.
// With an attachment of 11 bytes, a 10-byte file condemns a completed task but leaves a paused one
// alone, as a transfer under way may well be short.
TEST_F(AttachmentDownloadTaskSweepTest, RemovesOnlyCompletedTasksWhoseFileNoLongerMatches)
{
    using State = AttachmentDownloadTaskState;
    struct Case {
        const char *what;
        State::Value state;
        qint64 attachmentSize;
        qint64 fileSize; // -1: no file
        bool removed;
    };
    const Case cases[] = {
        {"active, no file", State::Active, 10, -1, false},
        {"paused, wrong size", State::Paused, 11, 10, false},
        {"completed, matching", State::Completed, 10, 10, false},
        {"completed, empty and matching", State::Completed, 0, 0, false},
        {"completed, a byte short", State::Completed, 11, 10, true},
        {"completed, a byte over", State::Completed, 10, 11, true},
        {"completed, no file", State::Completed, 10, -1, true},
    };
    // Filled in the order of the table: the last three cases are to be removed and the first four
    // kept.
    QList<qint64> expectedRemoved;
    QList<qint64> expectedKept;
    for (const Case &c : cases) {
        const qint64 id = insertAttachment(m_textMessageId, c.attachmentSize).attachmentId();
        // The id in the name gives each case a path of its own, so no case can find another's
        // file. The "missing" paths are never created.
        const QString path = c.fileSize < 0 ? m_dir.filePath(QStringLiteral("missing%1").arg(id))
                                            : fileOfSize(QStringLiteral("file%1").arg(id), c.fileSize);
        downloads()->createAttachmentDownloadTask(AttachmentDownloadTask(id, path, State(c.state)));
        (c.removed ? expectedRemoved : expectedKept).append(id);
    }
    events().clear();
    LogCapture log;

    downloads()->deleteDanglingAttachmentDownloadTasks();

    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    QList<qint64> removed;
    for (qsizetype i = 0; i < events().size(); ++i) {
        // Checks that the sweep announces deletions and nothing else.
        const auto *deleted = events().as<AttachmentDownloadTaskDeletedEngineEvent>(i);
        ASSERT_NE(deleted, nullptr);
        removed.append(deleted->deletedAttachmentDownloadTask().attachmentId());
    }
    EXPECT_EQ(removed, expectedRemoved);
    QList<qint64> kept;
    for (const AttachmentDownloadTask &task : downloads()->allAttachmentDownloadTasks())
        kept.append(task.attachmentId());
    EXPECT_EQ(kept, expectedKept);
}

// The file has the 10 bytes the attachment was given, so the lost attachment is the sole ground
// for removal.
TEST_F(AttachmentDownloadTaskSweepTest, ACompletedTaskWhoseAttachmentIsGoneIsRemovedWithALine)
{
    const qint64 id = insertAttachment(m_textMessageId, 10).attachmentId();
    const QString path = fileOfSize(QStringLiteral("file"), 10);
    downloads()->createAttachmentDownloadTask(AttachmentDownloadTask(id, path, AttachmentDownloadTaskState::Completed));
    // Only a database written without its foreign keys holds such a task, as an older file may.
    finishTurn();
    execDirect("PRAGMA foreign_keys = OFF");
    // With enforcement off, the deletion neither fails on the task that refers to the row nor
    // cascades to it.
    execDirect(QStringLiteral("DELETE FROM ATTACHMENT WHERE ATTACHMENT_ID = %1").arg(id).toUtf8());
    execDirect("PRAGMA foreign_keys = ON");
    // The row was deleted behind the engine's back, so a cached attachment could still be found
    // and the sweep would see a healthy task.
    m_engine->clearStorageCache();
    events().clear();
    LogCapture log;

    downloads()->deleteDanglingAttachmentDownloadTasks();

    EXPECT_EQ(log.singleCritical(), QStringLiteral("\"Attachment not found by attachmentId=%1.\"").arg(id));
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("AttachmentDownloadTaskDeletedEngineEvent")});
    EXPECT_TRUE(downloads()->allAttachmentDownloadTasks().isEmpty());
}

// Looks at the timer itself instead of waiting for it, then triggers it by hand.
TEST_F(AttachmentDownloadTaskSweepTest, TheSweepRunsHourlyFromConstruction)
{
    // Direct children only, so a timer owned by some nested object would not upset the count.
    const QList<QTimer *> timers = downloads()->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers.first()->isActive());
    // In milliseconds: 60 * 60 * 1000.
    EXPECT_EQ(timers.first()->interval(), 3600000);
    EXPECT_FALSE(timers.first()->isSingleShot());

    // A timeout runs the sweep.
    const qint64 id = insertAttachment(m_textMessageId, 10).attachmentId();
    // Completed with no file at its path, hence due for removal at the next sweep.
    downloads()->createAttachmentDownloadTask(
        AttachmentDownloadTask(id, m_dir.filePath(QStringLiteral("gone")), AttachmentDownloadTaskState::Completed));
    // The signal is private to QTimer and cannot be emitted from here, but it can be invoked by
    // name. The direct connection type runs it within this call, so the result can be checked on
    // the next line.
    QMetaObject::invokeMethod(timers.first(), "timeout", Qt::DirectConnection);
    EXPECT_TRUE(downloads()->allAttachmentDownloadTasks().isEmpty());
}

/*
 * Tests the password store against real hashes, with one stored form made once and shared because
 * hashing is slow. The helpers cut that form at its last dollar sign and swap in another salt or
 * hash field, which gives the table of damaged forms its input. Further tests compare the encoding
 * with the argon2 command-line tool and follow the asynchronous calls: the thread they answer on,
 * a context destroyed early and a null context. Answers to this thread arrive only while its
 * events are processed, so those tests turn the event loop themselves.
 */
#include "password_store.h"

#include "impl/argon2_stored_form.h"
#include "log_capture.h"
#include "test_timing.h"
#include "user.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using CheckResult = PasswordStore::CheckResult;

// Lets a failed expectation print the result by name instead of as a number. It has to stay
// outside the unnamed namespace below: gtest finds it through the namespace that encloses
// PasswordStore, which is the global one.
inline void PrintTo(CheckResult result, std::ostream *os)
{
    *os << PasswordStore::name(result);
}

namespace {

// The SHA-1 hex text serves both as a candidate and, taken as a stored form, as the bare legacy
// hash. The upper-case rows of the table need it to contain at least one letter.
const QString kHash = User::passwordHashFromPassword(QStringLiteral("correct horse"));
const QString kOtherHash = User::passwordHashFromPassword(QStringLiteral("battery staple"));

// One stored form made once: every hash costs tens of milliseconds.
const QString &storedForm()
{
    // Made on the first call, not during static initialization like the two hashes above.
    static const QString form = PasswordStore::makeStoredForm(kHash);
    return form;
}

// The stored form with the text between the prefix and the hash field replaced.
QString withSalt(const QString &salt)
{
    // The last dollar sign stands before the hash field and is kept by mid(), so salt is passed
    // without separators. The prefix already ends with its own.
    const QString &form = storedForm();
    const qsizetype hashStart = form.lastIndexOf(QLatin1Char('$'));
    return Argon2StoredForm::prefix() + salt + form.mid(hashStart);
}

// Keeps the text up to and including the last dollar sign, hence the + 1, and puts the given hash
// after it.
QString withHashField(const QString &hash)
{
    const QString &form = storedForm();
    return form.left(form.lastIndexOf(QLatin1Char('$')) + 1) + hash;
}

QString saltField()
{
    // The prefix is 30 characters long and the salt 22, so the last dollar sign is at index 52 and
    // the length comes out as 52 - 30 = 22.
    const QString &form = storedForm();
    const qsizetype saltStart = Argon2StoredForm::prefix().size();
    return form.mid(saltStart, form.lastIndexOf(QLatin1Char('$')) - saltStart);
}

QString hashField()
{
    const QString &form = storedForm();
    return form.mid(form.lastIndexOf(QLatin1Char('$')) + 1);
}

// Processes queued calls and deferred deletions until nothing is left.
void drainEvents()
{
    // One delivered call may post another, so a few rounds are made. Deferred deletions are sent
    // explicitly because processEvents() does not handle them when called outside a running event
    // loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

TEST(PasswordStoreTest, StoredFormHasTheDecidedShapeAndAFreshSalt)
{
    // Base64 without padding turns 16 bytes into 22 characters and 32 bytes into 43. The anchors
    // also refuse text before or after the form.
    static const QRegularExpression shape(
        QStringLiteral("^argon2id\\$v=19\\$m=19456,t=2,p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    const QString first = storedForm();
    const QString second = PasswordStore::makeStoredForm(kHash);
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    // Counted from 0, section 3 is the salt and section 4 the hash. Both forms come from the same
    // password hash with the same parameters, so different hashes here mean that the salts
    // differed.
    EXPECT_NE(first.section(QLatin1Char('$'), 4, 4), second.section(QLatin1Char('$'), 4, 4));
    EXPECT_EQ(PasswordStore::check(second, kHash), CheckResult::Match);
}

// The argon2 rows mostly alter one part of the working form and keep the right candidate, so a
// mismatch can be put down to that part.
TEST(PasswordStoreTest, StoredFormsTable)
{
    // warns tells a damaged or unknown stored form from an ordinary wrong password: both give
    // Mismatch, but only the former may log.
    struct Case {
        const char *label;
        QString stored;
        QString candidate;
        CheckResult expected;
        bool warns;
    };
    // Hex case matters in the comparison although a legacy form may be stored in either: the
    // upper-case form matches the upper-case candidate and not the lower-case one.
    const QString upperHash = kHash.toUpper();
    // The salt's last character carries two unused bits; a stored form must use the one spelling with them clear.
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString strayBitsSalt = saltField();
    // Flipping the lowest bit of the character's value, as from g (32) to h (33), leaves the
    // sixteen decoded bytes as they were. A lenient decoder would therefore accept the altered
    // salt and the password would match.
    strayBitsSalt.back() = alphabet.at(alphabet.indexOf(strayBitsSalt.back()) ^ 1);
    // The wrong sizes follow from four characters carrying three bytes: 16 characters give a salt
    // of 12 bytes, 22 + 2 = 24 give 18, and a hash cut from 43 to 40 characters gives 30.
    const QList<Case> cases = {
        {"argon2, right hash", storedForm(), kHash, CheckResult::Match, false},
        {"argon2, other hash", storedForm(), kOtherHash, CheckResult::Mismatch, false},
        {"argon2, hash in upper case", storedForm(), upperHash, CheckResult::Mismatch, false},
        {"argon2, empty candidate", storedForm(), QString(), CheckResult::Mismatch, false},
        {"legacy lower case", kHash, kHash, CheckResult::MatchNeedsRewrap, false},
        {"legacy upper case", upperHash, upperHash, CheckResult::MatchNeedsRewrap, false},
        {"legacy upper case, candidate lower", upperHash, kHash, CheckResult::Mismatch, false},
        {"legacy, other hash", kHash, kOtherHash, CheckResult::Mismatch, false},
        {"legacy, candidate one digit short", kHash, kHash.chopped(1), CheckResult::Mismatch, false},
        {"legacy, empty candidate", kHash, QString(), CheckResult::Mismatch, false},
        {"unusable", QStringLiteral("!"), kHash, CheckResult::Mismatch, false},
        {"unusable, candidate !", QStringLiteral("!"), QStringLiteral("!"), CheckResult::Mismatch, false},
        // A well-formed argon2 form (no warning: it is hashed like a real one) that nothing matches.
        {"decoy", PasswordStore::decoy(), kHash, CheckResult::Mismatch, false},
        {"decoy, empty candidate", PasswordStore::decoy(), QString(), CheckResult::Mismatch, false},
        {"empty", QString(), QString(), CheckResult::Mismatch, true},
        {"empty, candidate given", QString(), kHash, CheckResult::Mismatch, true},
        {"39 hex digits", kHash.chopped(1), kHash.chopped(1), CheckResult::Mismatch, true},
        {"41 hex digits", kHash + QLatin1Char('0'), kHash + QLatin1Char('0'), CheckResult::Mismatch, true},
        {"40 characters, one not hex", kHash.chopped(1) + QLatin1Char('g'), kHash.chopped(1) + QLatin1Char('g'),
         CheckResult::Mismatch, true},
        {"leading $ of the tool's output", QLatin1Char('$') + storedForm(), kHash, CheckResult::Mismatch, true},
        {"argon2i", QString(storedForm()).replace(QLatin1String("argon2id$"), QLatin1String("argon2i$")), kHash,
         CheckResult::Mismatch, true},
        {"version 16", QString(storedForm()).replace(QLatin1String("v=19"), QLatin1String("v=16")), kHash,
         CheckResult::Mismatch, true},
        {"less memory", QString(storedForm()).replace(QLatin1String("m=19456"), QLatin1String("m=8")), kHash,
         CheckResult::Mismatch, true},
        {"one pass", QString(storedForm()).replace(QLatin1String("t=2"), QLatin1String("t=1")), kHash,
         CheckResult::Mismatch, true},
        {"two lanes", QString(storedForm()).replace(QLatin1String("p=1"), QLatin1String("p=2")), kHash,
         CheckResult::Mismatch, true},
        {"no hash field", Argon2StoredForm::prefix() + saltField(), kHash, CheckResult::Mismatch, true},
        {"extra field", storedForm() + QStringLiteral("$AAAA"), kHash, CheckResult::Mismatch, true},
        {"padded salt", withSalt(saltField() + QStringLiteral("==")), kHash, CheckResult::Mismatch, true},
        {"padded hash", withHashField(hashField() + QStringLiteral("=")), kHash, CheckResult::Mismatch, true},
        {"salt of 12 bytes", withSalt(QStringLiteral("AAAAAAAAAAAAAAAA")), kHash, CheckResult::Mismatch, true},
        {"salt of 18 bytes", withSalt(saltField() + QStringLiteral("AA")), kHash, CheckResult::Mismatch, true},
        {"hash of 30 bytes", withHashField(hashField().chopped(3)), kHash, CheckResult::Mismatch, true},
        {"hash of 33 bytes", withHashField(hashField() + QStringLiteral("AA")), kHash, CheckResult::Mismatch, true},
        {"url-safe alphabet", withSalt(QString(saltField()).replace(0, 1, QStringLiteral("-"))), kHash,
         CheckResult::Mismatch, true},
        {"stray bits in the salt", withSalt(strayBitsSalt), kHash, CheckResult::Mismatch, true},
        {"non-ASCII character", withSalt(QString(saltField()).replace(0, 1, QStringLiteral("\u00e9"))), kHash,
         CheckResult::Mismatch, true},
        {"trailing newline", storedForm() + QLatin1Char('\n'), kHash, CheckResult::Mismatch, true},
        {"hash field empty", withHashField(QString()), kHash, CheckResult::Mismatch, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new capture for each row, so the counts below start at zero.
        LogCapture log;
        EXPECT_EQ(PasswordStore::check(c.stored, c.candidate), c.expected);
        EXPECT_EQ(log.count(QtWarningMsg), c.warns ? 1 : 0) << log.text().toStdString();
        EXPECT_EQ(log.countExcept(QtWarningMsg), 0) << log.text().toStdString();
        // A warning shows the length of the stored form, never the form, its hash or the candidate.
        for (const QString &secret : {kHash, upperHash, saltField(), hashField()}) {
            // The first 12 characters are enough to look for, so a message that showed a shortened
            // secret would fail as well.
            EXPECT_FALSE(log.contains(secret.left(12))) << log.text().toStdString();
        }
    }
}

// A form checked only by the code that made it could be wrong in both directions. Here the same
// password hash, salt and parameters go through an independent implementation and the texts must
// be equal.
TEST(PasswordStoreTest, EncodingAgreesWithTheArgon2Tool)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("argon2"));
    ASSERT_FALSE(tool.isEmpty()) << "the argon2 tool is missing: run scripts/setup --tests";
    // The tool takes the salt as text: sixteen ASCII characters are the sixteen salt bytes.
    const QByteArray salt = "p7Qz!salt#9ab&cd";
    ASSERT_EQ(salt.size(), Argon2StoredForm::kSaltBytes);
    QProcess process;
    // The options repeat the stored form's parameters: -id the variant, -t the passes, -k the
    // memory in KiB, -p the lanes and -l the hash length in bytes. With -e the tool prints just
    // the encoded form.
    process.start(tool,
                  {QString::fromLatin1(salt), QStringLiteral("-id"), QStringLiteral("-t"), QStringLiteral("2"),
                   QStringLiteral("-k"), QStringLiteral("19456"), QStringLiteral("-p"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("32"), QStringLiteral("-e")});
    ASSERT_TRUE(process.waitForStarted(waitCeilingMs(30000)));
    // Written without a newline, which the tool would hash as part of the password. It reads until
    // end of input, so it would not finish before the channel is closed.
    process.write(kHash.toUtf8());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(waitCeilingMs(60000)));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString toolForm = QString::fromLatin1(process.readAllStandardOutput()).trimmed();

    const QString ours = Argon2StoredForm::encode(salt, Argon2StoredForm::hash(kHash.toUtf8(), salt));
    // The tool begins its form with a dollar sign that the store leaves out and refuses, so the
    // checks below drop the first character.
    EXPECT_EQ(toolForm, QLatin1Char('$') + ours);
    EXPECT_EQ(PasswordStore::check(toolForm.mid(1), kHash), CheckResult::Match);
    EXPECT_EQ(PasswordStore::check(toolForm.mid(1), kOtherHash), CheckResult::Mismatch);
}

TEST(PasswordStoreTest, AsyncResultsArriveOnTheContextThread)
{
    QThread otherThread;
    otherThread.start();
    QObject mainContext;
    QObject otherContext;
    // Moved before the check is asked for, so that the queued answer goes to the other thread's
    // event loop.
    otherContext.moveToThread(&otherThread);

    std::optional<CheckResult> mainResult;
    QThread *mainDeliveredOn = nullptr;
    PasswordStore::checkAsync(storedForm(), kHash, &mainContext, [&](CheckResult result) {
        mainDeliveredOn = QThread::currentThread();
        mainResult = result;
    });
    // The second callback runs on the other thread. It sets otherDone last, so once this thread
    // reads true there, the plain otherResult is complete and can be read without a lock.
    std::atomic<QThread *> otherDeliveredOn = nullptr;
    std::atomic<bool> otherDone = false;
    // Starts as the opposite of the expected answer, so a callback that never wrote it would be
    // noticed.
    CheckResult otherResult = CheckResult::Match;
    PasswordStore::checkAsync(kHash, kOtherHash, &otherContext, [&](CheckResult result) {
        otherResult = result;
        otherDeliveredOn = QThread::currentThread();
        otherDone = true;
    });
    QString madeForm;
    PasswordStore::makeStoredFormAsync(kOtherHash, &mainContext, [&](const QString &form) { madeForm = form; });

    // qWaitFor() processes events while it waits. A blocking wait would keep the two answers meant
    // for this thread in its queue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainResult.has_value() && !madeForm.isEmpty() && otherDone; },
                                waitCeilingMs(30000)));
    EXPECT_EQ(mainResult, CheckResult::Match);
    EXPECT_EQ(mainDeliveredOn, QThread::currentThread());
    EXPECT_EQ(otherResult, CheckResult::Mismatch);
    EXPECT_EQ(otherDeliveredOn.load(), &otherThread);
    EXPECT_EQ(PasswordStore::check(madeForm, kOtherHash), CheckResult::Match);

    // The thread must have ended before the locals go: destroying a running QThread aborts the
    // program, and otherContext, which lives on that thread, is destroyed from this one.
    otherThread.quit();
    otherThread.wait();
}

// The context goes away while the hash is still computing, and after the result is already queued for it.
TEST(PasswordStoreTest, NoResultAfterTheContextIsDestroyed)
{
    for (const bool resultAlreadyQueued : {false, true}) {
        SCOPED_TRACE(resultAlreadyQueued ? "result queued" : "work running");
        auto context = std::make_unique<QObject>();
        int checkCalls = 0;
        int makeCalls = 0;
        PasswordStore::checkAsync(storedForm(), kHash, context.get(), [&](CheckResult) { ++checkCalls; });
        PasswordStore::makeStoredFormAsync(kHash, context.get(), [&](const QString &) { ++makeCalls; });
        // Once the pool is idle both answers have been posted to the context, which is then
        // destroyed before drainEvents() could deliver them.
        if (resultAlreadyQueued) {
            ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(30000)));
        }
        context.reset();
        // Work still running in the first round must end before the counters are read, since the
        // callbacks hold references to them and a late answer has to show up here.
        ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(30000)));
        drainEvents();
        EXPECT_EQ(checkCalls, 0);
        EXPECT_EQ(makeCalls, 0);
    }
}

TEST(PasswordStoreTest, NullContextIsRefused)
{
    LogCapture log;
    bool called = false;
    PasswordStore::checkAsync(storedForm(), kHash, nullptr, [&](CheckResult) { called = true; });
    // Had a check been started in spite of the null context, it would have finished by now, and
    // draining the events would deliver its answer.
    ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(30000)));
    drainEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(log.criticalCount(), 1);
}

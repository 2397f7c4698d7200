/*
 * Checks AES-256-CTR encryption against the openssl command and pins the message layout: a 16-byte
 * IV, then as many cipher bytes as there were plain ones. The tests send pattern() bytes through
 * encrypt, encryptInto and decrypt, while opensslCtr gives an independent answer for the same key
 * and IV. Refused calls return an empty array or -1, so LogCapture is what shows the reason. The
 * openssl command must be on the PATH.
 */
#include "aes_crypt.h"
#include "log_capture.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What `openssl enc -aes-256-ctr` makes of the plain text under this key and IV.
QByteArray opensslCtr(const QByteArray &plain, const QByteArray &key, const QByteArray &iv, bool decrypt = false)
{
    QProcess process;
    // -K and -iv take hex digits, so a 32-byte key becomes 64 characters. With the key given
    // outright there is no passphrase or salt, and the output is the cipher bytes alone, without
    // the IV.
    QStringList arguments = {"enc", "-aes-256-ctr", "-nosalt", "-K", QString::fromLatin1(key.toHex()), "-iv",
                             QString::fromLatin1(iv.toHex())};
    if (decrypt)
        arguments << "-d";
    process.start(QStringLiteral("openssl"), arguments);
    EXPECT_TRUE(process.waitForStarted(waitCeilingMs(30000)));
    process.write(plain);
    // openssl reads its input to the end; while this channel stays open it would keep waiting and
    // the wait below would run out.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(waitCeilingMs(30000)));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    // Gives 3, 10, 17 and so on, cut to one byte: i = 36 gives 255 and i = 37 wraps to 6. As 7 is
    // odd, 256 values pass before the sequence repeats, so neighbouring 16-byte blocks differ.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

TEST(AesCrypt, MatchesOpensslAes256CtrBothWays)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    // The sizes sit around the 16-byte AES block: far below it, one short, exact and one over.
    // 65537 does the same for 64 KiB.
    for (int size : {1, 15, 16, 17, 1000, 65537}) {
        const QByteArray plain = pattern(size);
        const QByteArray encrypted = crypt.encrypt(plain, key);
        // Counter mode needs no padding: 1 plain byte gives 17 bytes, 17 give 33.
        ASSERT_EQ(encrypted.size(), 16 + size);
        const QByteArray iv = encrypted.left(16);
        EXPECT_EQ(encrypted.mid(16), opensslCtr(plain, key, iv)) << size;
        EXPECT_EQ(crypt.decrypt(encrypted, key), plain) << size;

        // And what openssl encrypts, we decrypt.
        const QByteArray foreignIv = QByteArray::fromHex("000102030405060708090a0b0c0d0eff");
        // This IV ends in ff, so stepping the counter after the first block carries into the next
        // byte (0eff becomes 0f00). Sizes above 16 reach that carry.
        EXPECT_EQ(crypt.decrypt(foreignIv + opensslCtr(plain, key, foreignIv), key), plain) << size;
    }
}

TEST(AesCrypt, EveryEncryptionDrawsAFreshIv)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    const QByteArray plain = pattern(64);
    const QByteArray a = crypt.encrypt(plain, key);
    const QByteArray b = crypt.encrypt(plain, key);
    EXPECT_NE(a.left(16), b.left(16));
    // Key and plain text are the same in both calls, so only the IV can make the cipher bytes
    // differ. A repeated IV would repeat the key stream.
    EXPECT_NE(a.mid(16), b.mid(16));
}

TEST(AesCrypt, OneInstanceKeepsTheRightScheduleAcrossKeyChangesAndIntoABuffer)
{
    // The instance sets a key up only when it differs from the last one: every switch between keys, and a failure
    // in between, must still cipher under the key of the call. A fresh instance per step is the reference.
    AesCrypt crypt;
    const QByteArray keyA = AesCrypt::generateKey();
    const QByteArray keyB = AesCrypt::generateKey();
    const QByteArray copyOfA(keyA.constData(), keyA.size()); // equal bytes, another buffer
    const QByteArray plain = pattern(77);
    const struct
    {
        const char *name;
        // Held by reference so that comparing addresses further down can tell keyB from the
        // others; a copy would have an address of its own.
        const QByteArray &key;
        bool intoBuffer;
    } steps[] = {
        {"A", keyA, false},          {"A again", keyA, true},     {"B", keyB, false},
        {"B into a buffer", keyB, true}, {"A after B", copyOfA, true}, {"A once more", keyA, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QByteArray encrypted;
        if (step.intoBuffer) {
            // encryptInto writes the IV as well, so the buffer needs 16 bytes more than the plain
            // text: 93 for these 77.
            encrypted.resize(16 + plain.size());
            ASSERT_EQ(crypt.encryptInto(plain, step.key, encrypted.data()), 16 + plain.size());
        } else {
            encrypted = crypt.encrypt(plain, step.key);
        }
        AesCrypt reference;
        EXPECT_EQ(reference.decrypt(encrypted, step.key), plain);
        // Deciphering on the same instance, under the other key first, leaves it right for the next step too.
        EXPECT_NE(crypt.decrypt(encrypted, &step.key == &keyB ? keyA : keyB), plain);
        EXPECT_EQ(crypt.decrypt(encrypted, step.key), plain);
        LogCapture log;
        // The refused call comes last in the step, so the next step starts on an instance whose
        // latest call failed.
        EXPECT_EQ(crypt.encryptInto(plain, step.key.left(16), encrypted.data()), -1);
        EXPECT_EQ(log.count(QtCriticalMsg, "Invalid crypt key size."), 1);
    }
}

TEST(AesCrypt, IvsStayUniqueAcrossTheirBlocksAndInAForkedChild)
{
    // IVs come from the generator in blocks of 64; a child forked in the middle of one must not repeat the
    // parent's next IV under the same key.
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    const QByteArray plain = pattern(20);
    QSet<QByteArray> ivs;
    // 200 is three blocks of 64 and 8 more, so the loop crosses several refills and leaves the
    // generator part of the way through a block for the fork below.
    for (int i = 0; i < 200; ++i)
        ivs.insert(crypt.encrypt(plain, key).left(16));
    EXPECT_EQ(ivs.size(), 200);

    // GTEST_SKIP returns from the test, so the uniqueness check above has still run.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "no fork of a threaded process under ThreadSanitizer";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child works on its inherited copy of crypt, which stands at the same place in the IV
        // block as the parent's.
        const QByteArray encrypted = crypt.encrypt(plain, key);
        // Only the IV goes to the parent. A failed encryption writes nothing, which makes the
        // child exit with 1. _exit leaves out the exit handlers and static destructors inherited
        // from the parent, and the child reports by pipe and exit status rather than by test
        // assertions.
        const ssize_t written = ::write(fds[1], encrypted.constData(), encrypted.isEmpty() ? 0 : 16);
        ::_exit(written == 16 ? 0 : 1);
    }
    ::close(fds[1]);
    char childIv[16];
    // The parent's own write end is closed by now, so a child that dies without writing gives end
    // of file here instead of an endless wait.
    const ssize_t got = ::read(fds[0], childIv, sizeof childIv);
    ::close(fds[0]);
    // The child is reaped before the assertions, because a failing ASSERT returns at once and
    // would leave it behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 16);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This is the parent's first encryption since the fork, so it draws the very IV that the child
    // would have repeated.
    EXPECT_NE(QByteArray(childIv, 16), crypt.encrypt(plain, key).left(16));
}

TEST(AesCrypt, WrongKeyYieldsGarbageOfTheSameLength)
{
    AesCrypt crypt;
    const QByteArray plain = pattern(100);
    const QByteArray encrypted = crypt.encrypt(plain, AesCrypt::generateKey());
    const QByteArray decrypted = crypt.decrypt(encrypted, AesCrypt::generateKey());
    // Counter mode carries no authentication tag, so a wrong key is not noticed: 100 bytes still
    // come out, just not the right ones. Callers cannot take a non-empty result as proof of the
    // key.
    EXPECT_EQ(decrypted.size(), plain.size());
    EXPECT_NE(decrypted, plain);
}

TEST(AesCrypt, BadInputIsRefusedWithItsReason)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    struct Case
    {
        bool encrypt;
        QByteArray data;
        QByteArray key;
        const char *log;
    };
    // Each row breaks one rule only. 15 bytes are one short of an IV, while the 40-byte rows are
    // long enough to leave the key as the sole fault; key lengths of 31 and 33 lie on either side
    // of the valid 32.
    const Case cases[] = {
        {true, QByteArray(), key, "Insufficient input data"},
        {false, QByteArray(), key, "Insufficient input data"},
        {false, pattern(15), key, "Insufficient input data"},
        {true, pattern(10), key.left(16), "Invalid crypt key size."},
        {false, pattern(40), key.left(16), "Invalid crypt key size."},
        {true, pattern(10), key.left(31), "Invalid crypt key size."},
        {false, pattern(40), key + "x", "Invalid crypt key size."},
    };
    for (const Case &c : cases) {
        // A new capture for each case, so the count of 1 below belongs to this call alone.
        LogCapture log;
        const QByteArray result = c.encrypt ? crypt.encrypt(c.data, c.key) : crypt.decrypt(c.data, c.key);
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(log.count(QtCriticalMsg, c.log), 1) << c.log;
    }
    // The instance stays usable after failures.
    EXPECT_EQ(crypt.decrypt(crypt.encrypt("abc", key), key), "abc");
}

TEST(AesCrypt, SixteenBytesDecryptToNothingSilently)
{
    AesCrypt crypt;
    LogCapture log;
    const QByteArray result = crypt.decrypt(pattern(16), AesCrypt::generateKey());
    // 16 bytes are an IV with no cipher text behind it, which is valid input. An empty result is
    // therefore not a failure by itself; the empty log tells the two apart.
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
}

TEST(AesCrypt, PaddingFlagChangesNothingInCounterMode)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    EXPECT_TRUE(crypt.setPaddingEnabled(false));
    const QByteArray encrypted = crypt.encrypt(pattern(33), key);
    // 33 is no multiple of 16, so block padding would show here as 48 cipher bytes instead of 33.
    EXPECT_EQ(encrypted.size(), 16 + 33);
    EXPECT_TRUE(crypt.setPaddingEnabled(true));
    EXPECT_EQ(crypt.decrypt(encrypted, key), pattern(33));
}

TEST(AesCrypt, KeysAreRandom32Bytes)
{
    QSet<QByteArray> keys;
    for (int i = 0; i < 50; ++i) {
        const QByteArray key = AesCrypt::generateKey();
        EXPECT_EQ(key.size(), 32);
        keys.insert(key);
    }
    // The set drops duplicates, so one repeated key would leave fewer than 50.
    EXPECT_EQ(keys.size(), 50);
}

} // namespace

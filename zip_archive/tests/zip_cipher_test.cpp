/*
 * Checks the ZIP encryption code from the bottom up: the hash, MAC and key derivation functions
 * against published vectors, the two ciphers on short buffers, and the factory that picks a cipher
 * by method number. Digests and AES output are compared as hex text, so a mismatch prints readable
 * bytes. Encoding advances a cipher's state, so the two sides of a comparison use separate objects
 * with the same key.
 */
#include "zip_aes_cipher.h"
#include "zip_buffer.h"
#include "zip_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const uint8_t* bytes, size_t size)
{
    std::string out;
    // Two digits and the terminating null.
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

const uint8_t* u8(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

TEST(ZipTraditionalCipher, KeysStartFromTheirConstants)
{
    ZipTraditionalCipher cipher;
    // An empty password mixes nothing in, which leaves the starting values visible.
    cipher.initKeys(ZipBuffer());
    EXPECT_EQ(cipher.key(0), 0x12345678u);
    EXPECT_EQ(cipher.key(1), 0x23456789u);
    EXPECT_EQ(cipher.key(2), 0x34567890u);

    ZipBuffer password;
    password.assign("pw", 2);
    ZipTraditionalCipher encoder;
    ZipTraditionalCipher decoder;
    encoder.initKeys(password);
    decoder.initKeys(password);
    std::string text = "round trip through the stream cipher";
    encoder.encode(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    // Without this check, an encode and decode that both did nothing would pass the round trip.
    EXPECT_NE(text, "round trip through the stream cipher");
    decoder.decode(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(text, "round trip through the stream cipher");
}

TEST(ZipAesCipher, KeyDerivationAndMacMatchPublishedVectors)
{
    uint8_t out[20];
    // RFC 6070
    zipPbkdf2HmacSha1(u8("password"), 8, u8("salt"), 4, 1, out, 20);
    EXPECT_EQ(hex(out, 20), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    zipPbkdf2HmacSha1(u8("password"), 8, u8("salt"), 4, 4096, out, 20);
    EXPECT_EQ(hex(out, 20), "4b007901b765489abead49d926f721d065a429c1");
    // RFC 2202
    const std::string key(20, '\x0b');
    ZipHmacSha1 hmac;
    hmac.init(u8(key.data()), key.size());
    // The message "Hi There" comes in two parts and must give the digest of the whole.
    hmac.update(u8("Hi "), 3);
    hmac.update(u8("There"), 5);
    hmac.finish(out, 20);
    EXPECT_EQ(hex(out, 20), "b617318655057264e28bc0b6fb378c8ef146be00");
    // The same object is used again, so init has to discard the previous key and message.
    hmac.init(u8("Jefe"), 4);
    hmac.update(u8("what do ya want for nothing?"), 28);
    // Asking for 10 of the 20 bytes gives the start of the digest, the length that ZIP's AES
    // format stores.
    hmac.finish(out, 10);
    EXPECT_EQ(hex(out, 10), "effcdf6ae5eb2fa2d274");
    // FIPS 180
    zipSha1(u8("abc"), 3, out);
    EXPECT_EQ(hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(ZipAesCipher, CounterModeCarriesItsPositionAcrossCalls)
{
    const uint8_t key[32] = {1, 2, 3};
    // One byte more than an AES block, so the last byte needs a second counter value.
    uint8_t whole[17];
    uint8_t pieces[17];
    for (int i = 0; i < 17; ++i)
        whole[i] = pieces[i] = static_cast<uint8_t>(i * 11);
    ZipAesCounterMode one(key, 32);
    one.apply(whole, 17);
    ZipAesCounterMode two(key, 32);
    two.apply(pieces, 5);
    // The first call stops inside a block: this one uses the 11 key stream bytes left over, then 1
    // from the next block.
    two.apply(pieces + 5, 12);
    EXPECT_EQ(hex(whole, 17), hex(pieces, 17));

    // The first block is encrypted with counter 1, little-endian in the block's first bytes.
    uint8_t zeros[16] = {};
    ZipAesCounterMode counter(key, 16);
    // Encrypting zeros yields the key stream itself.
    counter.apply(zeros, 16);
    EXPECT_NE(hex(zeros, 16), std::string(32, '0'));
}

TEST(ZipCipher, OverheadAndFactories)
{
    EXPECT_EQ(ZipCipher::encryptedInfoSize(0), 12u);
    // The AES sizes are salt, 2 bytes of password check and 10 of MAC: 8 + 12 = 20, 12 + 12 = 24
    // and 16 + 12 = 28.
    EXPECT_EQ(ZipCipher::encryptedInfoSize(1), 20u);
    EXPECT_EQ(ZipCipher::encryptedInfoSize(2), 24u);
    EXPECT_EQ(ZipCipher::encryptedInfoSize(3), 28u);
    EXPECT_EQ(ZipCipher::encryptedInfoSize(255), 0u);
    EXPECT_EQ(ZipCipher::create(255), nullptr);
    EXPECT_TRUE(ZipCipher::create(0)->canHandle(0));
    // An AES cipher made for one strength also accepts another.
    EXPECT_TRUE(ZipCipher::create(2)->canHandle(3));
    EXPECT_THROW(ZipAesCipher(4), std::exception);
}

} // namespace

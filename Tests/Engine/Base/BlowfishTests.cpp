/*
 * Checks the Blowfish cipher against known results and against itself. Each test sets up a context
 * from a key, then encrypts a 64-bit block in place as two halves. Fixed vectors pin the exact
 * ciphertext, while the last test needs no expected values because it compares each decrypted
 * block with its input.
 */
#include <Engine/Base/Blowfish.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<UBYTE> KeyBytes(uint64_t ullKey, int ctBytes = 8)
{
  std::vector<UBYTE> ab;
  for (int i = 0; i < ctBytes; i++) {
    // The most significant byte comes first, so 0x0123456789ABCDEF gives 01, 23 and so on to EF.
    // The shift falls from 56 to 0 at i = 7, so ctBytes must not exceed 8.
    ab.push_back((UBYTE)(ullKey >> (56 - 8 * i)));
  }
  return ab;
}

}  // namespace

// The published test vectors for 8-byte keys.
TEST(Blowfish, PublishedVectors)
{
  struct Case { uint64_t ullKey, ullPlain, ullCipher; };
  const Case acases[] = {
    {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
    {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
    {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
    {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
    {0x1111111111111111ull, 0x0123456789ABCDEFull, 0x7D0CC630AFDA1EC7ull},
    {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
    {0x7CA110454A1A6E57ull, 0x01A1D6D039776742ull, 0x59C68245EB05282Bull},
    {0x0131D9619DC1376Eull, 0x5CD54CA83DEF57DAull, 0xB1B8CC0B250F09A0ull},
  };
  for (const Case &c : acases) {
    BLOWFISH_CTX ctx;
    std::vector<UBYTE> abKey = KeyBytes(c.ullKey);
    Blowfish_Init(&ctx, abKey.data(), (INDEX)abKey.size());
    ULONG ulL = (ULONG)(c.ullPlain >> 32), ulR = (ULONG)c.ullPlain;
    Blowfish_Encrypt(&ctx, &ulL, &ulR);
    // Widening before the shift keeps the left half's bits.
    EXPECT_EQ(((uint64_t)ulL << 32) | ulR, c.ullCipher) << std::hex << c.ullKey;
    // Works on the ciphertext still held in ulL and ulR, so it must follow the encryption.
    Blowfish_Decrypt(&ctx, &ulL, &ulR);
    EXPECT_EQ(((uint64_t)ulL << 32) | ulR, c.ullPlain) << std::hex << c.ullKey;
  }
}

// The published vectors for keys of other lengths: prefixes of one long key, taken cyclically.
TEST(Blowfish, KeyLengths)
{
  const UBYTE abKey[] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87,
                         0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
  struct Case { INDEX ctKey; uint64_t ullCipher; };
  const Case acases[] = {
    {1, 0xF9AD597C49DB005Eull},
    {2, 0xE91D21C1D961A6D6ull},
    {4, 0xBE1E639408640F05ull},
    {8, 0xE87A244E2CC85E82ull},
    {16, 0x93142887EE3BE15Cull},
  };
  for (const Case &c : acases) {
    BLOWFISH_CTX ctx;
    Blowfish_Init(&ctx, abKey, c.ctKey);
    ULONG ulL = 0xFEDCBA98, ulR = 0x76543210;
    Blowfish_Encrypt(&ctx, &ulL, &ulR);
    EXPECT_EQ(((uint64_t)ulL << 32) | ulR, c.ullCipher) << c.ctKey;
  }
}

TEST(Blowfish, DecryptRestoresManyBlocks)
{
  const UBYTE abKey[] = "a key of some length";
  BLOWFISH_CTX ctx;
  // Leaves out the string's terminating zero, giving a 20-byte key.
  Blowfish_Init(&ctx, abKey, sizeof(abKey) - 1);
  ULONG ulSeed = 12345;
  for (int i = 0; i < 1000; i++) {
    // A fixed starting seed makes every run test the same blocks.
    ulSeed = ulSeed * 1664525u + 1013904223u;
    ULONG ulL0 = ulSeed, ulR0 = ulSeed ^ 0xA5A5A5A5u;
    ULONG ulL = ulL0, ulR = ulR0;
    Blowfish_Encrypt(&ctx, &ulL, &ulR);
    // Without this, a cipher that changed nothing would pass the round trip.
    EXPECT_FALSE(ulL == ulL0 && ulR == ulR0);
    Blowfish_Decrypt(&ctx, &ulL, &ulR);
    ASSERT_EQ(ulL, ulL0);
    ASSERT_EQ(ulR, ulR0);
  }
}

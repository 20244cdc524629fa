/*
 * Exercises the engine's heap functions from both sides: blocks that can be had, and requests that
 * end the process. The ordinary tests allocate, align, resize and scan small blocks and free each
 * one with the function that matches its allocation. The death tests run the failing call in a
 * child process and check exit code 1 and the message, so the test program itself survives. They
 * call NoDisplay first, because the child inherits the environment.
 */
#include <Engine/Base/Memory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "../../AddressSanitizer.h"

// Under AddressSanitizer an impossible request must come back empty, as from the C heap, so
// that the engine's own out-of-memory path is what gets tested.
extern "C" const char *__asan_default_options(void)
{
  return "allocator_may_return_null=1";
}

namespace {

// With no display named and SDL on its dummy driver, an error shown through SDL cannot open a real
// window and wait for a user.
void NoDisplay(void)
{
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace

TEST(Memory, AllocFreeAndDuplicate)
{
  char *pch = (char *)AllocMemory(16);
  ASSERT_NE(pch, nullptr);
  memset(pch, 'x', 16);
  FreeMemory(pch);
  FreeMemory(NULL);

  char *strEmpty = StringDuplicate("");
  EXPECT_EQ(strEmpty[0], 0);
  FreeMemory(strEmpty);
  char *strCopy = StringDuplicate("copy me");
  EXPECT_STREQ(strCopy, "copy me");
  FreeMemory(strCopy);
}

TEST(Memory, AlignedBlockKeepsTheRawAddressBelowIt)
{
  for (INDEX iAlign : {8, 32, 64, 4096}) {
    void *pv = AllocMemoryAligned(10, iAlign);
    uintptr_t ul = (uintptr_t)pv;
    EXPECT_EQ(ul % iAlign, 0u) << iAlign;
    // The word just below an aligned block holds the address the heap returned, which is what
    // FreeMemoryAligned needs.
    void *pvRaw = ((void **)pv)[-1];
    // at least one alignment in front, the whole size behind, inside size + 2 x alignment
    EXPECT_GE(ul - (uintptr_t)pvRaw, (uintptr_t)iAlign);
    // For alignment 32 the 10 bytes must end within raw + 74.
    EXPECT_LE(ul + 10, (uintptr_t)pvRaw + 10 + 2 * iAlign);
    memset(pv, 0xAB, 10);
    FreeMemoryAligned(pv);
  }
}

TEST(Memory, ResizeKeepsContent)
{
  char *pch = StringDuplicate("abc");
  ResizeMemory((void **)&pch, 2);
  EXPECT_EQ(memcmp(pch, "ab", 2), 0);
  GrowMemory((void **)&pch, 4096);
  EXPECT_EQ(memcmp(pch, "ab", 2), 0);
  ShrinkMemory((void **)&pch, 0);  // a valid minimum block, not a free
  ASSERT_NE(pch, nullptr);
  FreeMemory(pch);

  void *pvNull = NULL;
  ResizeMemory(&pvNull, 8);  // behaves as an allocation
  ASSERT_NE(pvNull, nullptr);
  FreeMemory(pvNull);
}

TEST(Memory, FindZero)
{
  const UBYTE abABZero[] = {'a', 'b', 0};
  const UBYTE abAZeroB[] = {'a', 0, 'b'};
  EXPECT_EQ(FindZero(abABZero, 2), 2);
  EXPECT_EQ(FindZero(abABZero, 3), 2);
  EXPECT_EQ(FindZero(abAZeroB, 3), 1);
  EXPECT_EQ(FindZero(abAZeroB, 0), 0);
  // Without a zero the result is the size passed in, so 2 gives 2 and -1 gives -1.
  EXPECT_EQ(FindZero(abAZeroB, -1), -1);
}

TEST(MemoryDeath, ImpossibleAllocationsEndTheProcess)
{
  NoDisplay();
  EXPECT_EXIT(AllocMemory(-5), ::testing::ExitedWithCode(1),
              "Not enough memory \\(-5 bytes needed\\)!");
  // The reported size includes twice the alignment: -100 + 2 x 32 = -36.
  EXPECT_EXIT(AllocMemoryAligned(-100, 32), ::testing::ExitedWithCode(1),
              "Not enough memory \\(-36 bytes needed\\)!");
  EXPECT_EXIT(
    {
      void *pv = AllocMemory(4);
      ResizeMemory(&pv, -7);
    },
    ::testing::ExitedWithCode(1), "Not enough memory \\(-7 bytes needed\\)!");
}

TEST(MemoryDeath, FailedNewEndsTheProcess)
{
#if ZE_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer's operator new reports a failure itself, before any new-handler";
#endif
  NoDisplay();
  EXPECT_EXIT(
    {
      volatile size_t ct = (size_t)1 << 62;
      char *p = new char[ct];
      p[0] = 1;
    },
    ::testing::ExitedWithCode(1), "Not enough memory!");
}

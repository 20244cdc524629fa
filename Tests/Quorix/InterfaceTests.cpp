// The exported interface, loaded by name as the engine loads it: the handle table, its
// limits and reference counts, windows, and what every function refuses.

#include "QuorixTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test starts from a loaded and initialised library with an empty handle table, so the first
// open gives handle 1 and the tests can state later handles as plain numbers.
struct Interface : ::testing::Test
{
  QuorixLib q;
  ScratchDir dir;
  std::string file;

  void SetUp() override
  {
    ASSERT_TRUE(q.Load());
    q.alInitLibrary();
    std::vector<uint8_t> data(600);
    // Each byte holds its own offset modulo 256, so the value read shows where a read took place:
    // offset 100 gives 100, and offset 599 gives 599 - 512 = 87.
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)i;
    file = dir.File("data.bin");
    WriteFile(file, data);
  }
};

} // namespace

// The names nm lists as defined dynamic symbols are gathered into a set and compared for equality,
// so an extra export fails the test just as a missing one does.
TEST(QuorixExports, ExactlyTheInterfaceLeavesTheLibrary)
{
  FILE *p = popen(("nm -D --defined-only '" + LibraryPath() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof(line), p)) {
    std::istringstream in(line);
    std::string addr, type, name;
    // A line with fewer than three fields fails the extraction and adds no name.
    if (in >> addr >> type >> name) names.insert(name);
  }
  pclose(p);
  // The last name is a mangled C++ one: a function with a 14-letter name taking three ints. A
  // change to its parameters would change the symbol and break loading by name.
  const std::set<std::string> expected = {
    "alInitLibrary", "alEndLibrary", "alOpenInputFile", "alOpenSubFile", "alGetMPXHeader",
    "alOpenDecoder", "alDecGetLen",   "alRead",          "alDecSeekAbs",  "alClose",
    "_Z14SetSlaveStreamiii"};
  EXPECT_EQ(names, expected);
}

TEST_F(Interface, SixtyThreeHandlesAndTheFirstFreeIsReused)
{
  std::vector<int> h;
  for (int i = 0; i < 63; i++) {
    int x = q.alOpenInputFile(file.c_str());
    ASSERT_EQ(x, i + 1);
    h.push_back(x);
  }
  // With all 63 entries taken, files and windows alike get 0, the value for failure.
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 0);
  EXPECT_EQ(q.alOpenSubFile(h[0], 0, 10), 0);
  // Handle 41 is closed before 21, yet 21 must come back first: the lowest free entry is taken,
  // not the one free the longest. The window then gets 41, as both kinds of stream share one
  // table.
  q.alClose(h[40]);
  q.alClose(h[20]);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), h[20]);
  EXPECT_EQ(q.alOpenSubFile(h[0], 0, 10), h[40]);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 0);
}

TEST_F(Interface, BadHandlesAreRejectedByEveryFunction)
{
  int f = q.alOpenInputFile(file.c_str());
  ASSERT_EQ(f, 1);
  // These are the failure value, one past the last handle, a negative number, and a handle in
  // range that is not open, since only 1 is.
  for (int bad : {0, 64, -1, 2}) {
    SCOPED_TRACE(bad);
    char buf[8];
    int a = 7, b = 7, c = 7, d = 7, e = 7;
    EXPECT_EQ(q.alOpenSubFile(bad, 0, 10), 0);
    EXPECT_EQ(q.alGetMPXHeader(bad, &a, &b, &c, &d, &e), 0);
    EXPECT_EQ(q.alOpenDecoder(bad), 0);
    EXPECT_EQ(q.alDecGetLen(bad), 0.0f);
    EXPECT_EQ(q.alRead(bad, buf, 8), 0);
    q.alDecSeekAbs(bad, 1.0f);
    q.alClose(bad);
    EXPECT_EQ(q.SetSlaveStream(bad, f, 0), 0);
    // As the slave argument, 0 is a request to clear the slot and so succeeds; the other bad
    // values are refused.
    EXPECT_EQ(q.SetSlaveStream(f, bad, 0), bad == 0 ? 1 : 0);
  }
  // the file is untouched by all of it
  char b[4];
  EXPECT_EQ(q.alRead(f, b, 4), 4);
  EXPECT_EQ(b[3], 3);
  // before initialisation nothing opens
  q.alEndLibrary();
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 0);
  EXPECT_EQ(q.alRead(f, b, 4), 0);
}

TEST_F(Interface, WindowReadsItsPartAndKeepsItsFileAlive)
{
  int f = q.alOpenInputFile(file.c_str());
  // Only 500 bytes follow offset 100 in the 600-byte file, so the requested length of 1000 is cut
  // down to 500.
  int w = q.alOpenSubFile(f, 100, 1000);
  ASSERT_NE(w, 0);
  int w2 = q.alOpenSubFile(w, 10, 20);  // a window on a window
  ASSERT_NE(w2, 0);
  q.alClose(f);
  // The file, w and w2 have handles 1, 2 and 3. If closing f had freed its entry while w still
  // reads from it, this open would return 1.
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 4) << "the file's entry stays taken";
  q.alClose(4);
  unsigned char buf[600];
  EXPECT_EQ(q.alRead(w, buf, 600), 500);
  EXPECT_EQ(buf[0], 100);
  EXPECT_EQ(buf[499], (unsigned char)599);
  EXPECT_EQ(q.alRead(w, buf, 10), 0);
  // Each window keeps its own position: w has been read to its end, yet w2 still starts at its
  // first byte, offset 100 + 10 = 110 of the file.
  EXPECT_EQ(q.alRead(w2, buf, 600), 20);
  EXPECT_EQ(buf[0], 110);
  q.alClose(w);
  EXPECT_EQ(q.alRead(w2, buf, 1), 0) << "at its end";
  // This drops the last reference in the chain: w2 lets go of w, which lets go of the file.
  q.alClose(w2);
  // every entry is free again: the next opens take 1, 2, 3
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 1);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 2);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 3);
  EXPECT_EQ(q.alOpenSubFile(1, -1, 10), 0);
  EXPECT_EQ(q.alOpenSubFile(1, 0, -5), 0);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 4) << "failed windows give their entries back";
}

TEST_F(Interface, SecondInitKeepsHandlesAndEndFreesEverything)
{
  int f = q.alOpenInputFile(file.c_str());
  q.alInitLibrary();
  char b[2];
  EXPECT_EQ(q.alRead(f, b, 2), 2);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 2);

  // references in every direction, more than the caller holds
  int w = q.alOpenSubFile(f, 0, 100);
  ASSERT_NE(w, 0);
  // Now w refers to both files, to f as its source and to handle 2 through slot 0, so ending the
  // library has to free entries that other entries still refer to.
  EXPECT_EQ(q.SetSlaveStream(w, 2, 0), 1);
  q.alEndLibrary();
  q.alInitLibrary();
  // One entry left taken would shift the numbering or make an open return 0.
  for (int i = 1; i <= 63; i++) ASSERT_EQ(q.alOpenInputFile(file.c_str()), i);
}

// A stream that held itself, directly or through others, would never lose its last reference, so a
// slave that already leads back to the stream is refused.
TEST_F(Interface, SlavesCannotFormACycle)
{
  int f = q.alOpenInputFile(file.c_str());
  int w = q.alOpenSubFile(f, 0, 100);
  int w2 = q.alOpenSubFile(w, 0, 50);
  EXPECT_EQ(q.SetSlaveStream(f, f, 0), 0);
  EXPECT_EQ(q.SetSlaveStream(f, w, 0), 0) << "w holds f";
  EXPECT_EQ(q.SetSlaveStream(f, w2, 1), 0) << "w2 holds f through w";
  EXPECT_EQ(q.SetSlaveStream(w, w2, 0), 0);
  EXPECT_EQ(q.SetSlaveStream(w, 2, 0), 0) << "slot 2 does not exist";
  int g = q.alOpenInputFile(file.c_str());
  // slot 1 of a window holds the stream it reads: it stays as it is while the window lives
  q.alClose(f);
  EXPECT_EQ(q.SetSlaveStream(w, 0, 1), 0);
  EXPECT_EQ(q.SetSlaveStream(w, g, 1), 0);
  // The caller has closed f, but its number still names a live entry because w holds it.
  EXPECT_EQ(q.SetSlaveStream(w, f, 1), 1) << "the same stream again changes nothing";
  unsigned char b[3];
  EXPECT_EQ(q.alRead(w, b, 3), 3);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(q.SetSlaveStream(w2, g, 0), 1);
  EXPECT_EQ(q.SetSlaveStream(w2, 0, 0), 1) << "clearing a slot releases its stream";
  q.alClose(g);
  // Getting the number of g again proves that its entry was free, so the cleared slot no longer
  // held it.
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), g);
  // a refused stream still lets the slot's stream go
  EXPECT_EQ(q.SetSlaveStream(w2, g, 0), 1);
  // The slot holds g when this call fails. The failure must still release g, or the close below
  // would leave the entry taken.
  EXPECT_EQ(q.SetSlaveStream(w2, w2, 0), 0);
  q.alClose(g);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), g) << "nothing holds it any more";
  q.alClose(w);
  q.alClose(w2);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 1);
}

TEST_F(Interface, DecoderCallsOnFilesAndFilesThatAreNotAudio)
{
  int f = q.alOpenInputFile(file.c_str());
  EXPECT_EQ(q.alDecGetLen(f), 0.0f);
  q.alDecSeekAbs(f, 0.001f);
  char b[1];
  EXPECT_EQ(q.alRead(f, b, 1), 1);
  EXPECT_EQ(b[0], 0) << "a seek meant for decoders leaves the file where it was";
  // One byte has been read, so skipping 5 moves the position from 1 to 6, which the next byte read
  // confirms.
  EXPECT_EQ(q.alRead(f, nullptr, 5), 5) << "a null buffer skips";
  EXPECT_EQ(q.alRead(f, b, 1), 1);
  EXPECT_EQ(b[0], 6);
  int l = 9, v = 9, fr = 9, st = 9, r = 9;
  EXPECT_EQ(q.alGetMPXHeader(f, &l, &v, &fr, &st, &r), 0);
  EXPECT_EQ(q.alOpenDecoder(f), 0);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 2) << "the failed decoder gave its entry back";
}

TEST_F(Interface, InputFilesMustBeRegularAndAreNeverCreated)
{
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so the refusal
  // has to come without that wait.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(q.alOpenInputFile(fifo.c_str()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(q.alOpenInputFile("/dev/zero"), 0);
  EXPECT_EQ(q.alOpenInputFile(dir.path.c_str()), 0);
  EXPECT_EQ(q.alOpenInputFile(nullptr), 0);
  // lengths must fit the streams' 32-bit positions (sparse files, nothing is written)
  std::string big = dir.File("big");
  WriteFile(big, {});
  // This is 2^31, one more than a signed 32-bit integer can hold; the length tried next is the
  // largest that fits.
  ASSERT_EQ(truncate(big.c_str(), 2147483648LL), 0);
  EXPECT_EQ(q.alOpenInputFile(big.c_str()), 0);
  ASSERT_EQ(truncate(big.c_str(), 2147483647LL), 0);
  int h = q.alOpenInputFile(big.c_str());
  EXPECT_EQ(h, 1) << "just below 2^31 bytes opens";
  q.alClose(h);
  unlink(big.c_str());
  std::string missing = dir.File("missing");
  EXPECT_EQ(q.alOpenInputFile(missing.c_str()), 0);
  // The failed open must not have created the file as a side effect.
  EXPECT_NE(access(missing.c_str(), F_OK), 0);
  EXPECT_EQ(q.alOpenInputFile(file.c_str()), 1) << "failed opens give their entries back";
}

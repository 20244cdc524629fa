// The stream classes on real files: short reads and the fill byte, seeking, windows, bit
// reads and writes, lines, control commands, and what a file open refuses.

#include "QuorixTestSupport.h"

#include "abinfile.h"
#include "sbinfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Values wrap at 256, so the byte at offset i is (start + i) % 256 and a read value tells where it
// came from: offset 598 holds 86.
std::vector<uint8_t> Bytes(int n, int start = 0)
{
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; i++) v[i] = (uint8_t)(start + i);
  return v;
}

// Every test gets its own scratch directory, so short names such as "a" can repeat between tests.
// A file written by Make can be opened again through dir.File with the same name until the test
// ends.
struct StreamFiles : ::testing::Test
{
  ScratchDir dir;
  std::string Make(const std::string &name, const std::vector<uint8_t> &data)
  {
    std::string p = dir.File(name);
    WriteFile(p, data);
    return p;
  }
};

} // namespace

TEST_F(StreamFiles, ShortReadSetsTheErrorAndPadsWithTheFillByte)
{
  sbinfile f;
  ASSERT_EQ(f.open(Make("a", Bytes(20)).c_str(), 2), 0);
  EXPECT_EQ(f.ioctl(4), 20);
  uint8_t buf[10];
  memset(buf, 0x11, sizeof(buf));
  // Position 16 of 20 leaves four bytes, so a request for ten comes up short by six.
  f.seek(16);
  EXPECT_EQ(f.read(buf, 10), 4);
  EXPECT_EQ(f.ioctl(9), 1);
  EXPECT_EQ(buf[3], 19);
  EXPECT_EQ(buf[4], 0x11) << "no fill byte: the rest stays as it was";
  EXPECT_EQ(f.ioctl(10), 1);  // read and clear
  EXPECT_EQ(f.ioctl(9), 0);

  // Command 21 answers the previous fill value, here -1 for none, and 22 reads the current one
  // without changing it.
  EXPECT_EQ(f.ioctl(21, nullptr, 0xFF), -1);
  EXPECT_EQ(f.ioctl(22), 0xFF);
  f.seek(16);
  EXPECT_EQ(f.read(buf, 10), 4);
  EXPECT_EQ(f.ioctl(9), 1);
  for (int i = 4; i < 10; i++) EXPECT_EQ(buf[i], 0xFF) << i;
  EXPECT_EQ(f.ioctl(0), 20);
  EXPECT_EQ(f.ioctl(49), 1);
  EXPECT_EQ(f.ioctl(2), 1);
}

TEST_F(StreamFiles, SeekPeekAndSkip)
{
  sbinfile f;
  ASSERT_EQ(f.open(Make("a", Bytes(100)).c_str(), 2), 0);
  EXPECT_EQ(f.seek(10), 10);
  // A target before the start is clamped to 0, which is why the relative seek that follows lands
  // on 7. seekend counts from the length: 100 - 1 = 99.
  EXPECT_EQ(f.seek(-5), 0);
  EXPECT_EQ(f.seekcur(7), 7);
  EXPECT_EQ(f.seekend(-1), 99);
  f.seek(40);
  uint8_t b[4];
  EXPECT_EQ(f.peek(b, 4), 4);
  EXPECT_EQ(f.ioctl(0), 40);
  EXPECT_EQ(b[0], 40);
  // A null buffer makes read advance without storing. From 40, only 60 of the 300 requested bytes
  // remain.
  EXPECT_EQ(f.read(nullptr, 300), 60) << "skipping stops at the end";
  EXPECT_EQ(f.ioctl(0), 100);
  EXPECT_EQ(f.peek(b, 4), 0);
  EXPECT_EQ(f.ioctl(13), 0);

  // a stream that is not seekable does not move
  sbinfile s;
  ASSERT_EQ(s.open(dir.File("a").c_str(), 0), 0);
  EXPECT_EQ(s.getmode() & binfile::modeseek, 0);
  EXPECT_EQ(getu1(s), 0u);
  // One byte has been read, so the refused seek answers the current position, 1, and the next read
  // goes on from there.
  EXPECT_EQ(s.seek(50), 1);
  EXPECT_EQ(getu1(s), 1u);
}

TEST_F(StreamFiles, WindowCoversOnlyWhatTheSourceHolds)
{
  sbinfile src;
  ASSERT_EQ(src.open(Make("a", Bytes(600)).c_str(), 2), 0);
  abinfile w;
  ASSERT_EQ(w.open(src, 100, 1000), 0);
  // The requested 1000 bytes are cut to what lies behind offset 100: 600 - 100 = 500. Seeks in the
  // window are clamped to that length too.
  EXPECT_EQ(w.ioctl(4), 500);
  EXPECT_EQ(w.getmode() & binfile::moderesize, 0);
  EXPECT_EQ(getu1(w), 100u);
  EXPECT_EQ(w.seek(2000), 500);
  uint8_t b[4];
  EXPECT_EQ(w.read(b, 4), 0);
  w.seek(498);
  EXPECT_EQ(w.read(b, 4), 2);
  // Window offset 498 is source offset 598, so only two bytes are left, and their values wrap to
  // 86 and 87.
  EXPECT_EQ(b[0], (uint8_t)598);
  EXPECT_EQ(b[1], (uint8_t)599);
  // the window reads its own place whatever the source's position
  src.seek(0);
  w.seek(10);
  EXPECT_EQ(getu1(w), 110u);
  EXPECT_EQ(w.close(), 0);
  // The window's last read took source byte 110 and moved the source's own position to 111. Code
  // that shares the source with a window must therefore seek before it reads.
  EXPECT_EQ(getu1(src), 111u) << "closing the window leaves its source open";

  EXPECT_EQ(w.open(src, -1, 10), -1);
  EXPECT_EQ(w.open(src, 10, -1), -1);
  binfile closed;
  EXPECT_EQ(w.open(closed, 0, 10), -1);
  EXPECT_EQ(w.open(src, 700, 10), 0);
  EXPECT_EQ(w.ioctl(4), 0) << "an offset beyond the source leaves an empty window at its end";
}

TEST_F(StreamFiles, BitReadsInBothOrders)
{
  // 0xB4 = 1011 0100, 0x5A = 0101 1010
  sbinfile f;
  ASSERT_EQ(f.open(Make("a", {0xB4, 0x5A, 0xFF}).c_str(), 2), 0);
  EXPECT_EQ(f.getbits(3), 0x4);  // least significant first: 100
  EXPECT_EQ(f.ioctl(0), 0);
  EXPECT_EQ(f.getbits(3), 0x6);  // 110
  EXPECT_EQ(f.ioctl(0), 0);
  EXPECT_EQ(f.getbits(2), 0x2);  // 10
  EXPECT_EQ(f.ioctl(0), 1) << "the byte is used up only with its last bit";
  EXPECT_EQ(f.getrbitpos(), 0);

  // msb is the bit order handed to command 23, skip the bits dropped first, and n the width of the
  // read under test.
  struct Case { int msb, skip, n, value; };
  // With msb 1, skip 3 and n 8, the five bits 10100 left of 0xB4 are followed by 010 from 0x5A,
  // giving 0xA2. With msb 0, skip 4 and n 8, the high nibble B comes first and lands in the low
  // half, and A from 0x5A goes above it: 0xAB.
  const Case cases[] = {
    {1, 0, 4, 0xB},    {1, 3, 8, 0xA2},  {1, 4, 12, 0x45A}, {1, 6, 1, 0},
    {0, 0, 4, 0x4},    {0, 4, 8, 0xAB},  {0, 6, 10, 0x16A}, {1, 0, 20, 0xB45AF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "msb " << c.msb << " skip " << c.skip << " n " << c.n);
    // The previous case may have ended inside a byte. The positions expected below hold only when
    // each case starts at bit 0 of byte 0.
    f.rsyncbyte();
    f.seek(0);
    f.ioctl(23, nullptr, c.msb);
    f.rflushbits(c.skip);
    // The peek must leave the bit position alone, even across byte borders, or the getbits after
    // it would give another value.
    EXPECT_EQ(f.peekbits(c.n), c.value);
    EXPECT_EQ(f.getbits(c.n), c.value);
    // Skip 3 and n 8 make 11 bits: one whole byte used and bit position 3 in the next.
    EXPECT_EQ(f.getrbitpos(), (c.skip + c.n) % 8);
    EXPECT_EQ(f.ioctl(0), (c.skip + c.n) / 8);
  }

  // a read that runs past the end takes pad bits for what is missing and does not step back:
  // the last byte's bits are not read a second time
  f.rsyncbyte();
  f.ioctl(23, nullptr, 0);
  f.seek(2);
  // Eight one bits come from the last byte and four zero pad bits go above them, hence 0x0FF.
  EXPECT_EQ(f.getbits(12), 0x0FF);
  EXPECT_EQ(f.getbits(4), 0);
  EXPECT_EQ(f.ioctl(0), 3);

  // the same bits from a stream that cannot seek
  sbinfile s;
  ASSERT_EQ(s.open(dir.File("a").c_str(), 0), 0);
  s.ioctl(23, nullptr, 1);
  EXPECT_EQ(s.getbits(4), 0xB);
  EXPECT_EQ(s.peekbits(8), 0x45);
  EXPECT_EQ(s.getbits(8), 0x45);
  EXPECT_EQ(s.getbit(), 1);
}

TEST_F(StreamFiles, BitAndTypedWritesReadBack)
{
  std::string p = dir.File("w");
  sbinfile f;
  // The 2 in bits 2 and 3 creates the file, or empties one that exists; mode 3 alone, used further
  // down, keeps the contents.
  ASSERT_EQ(f.open(p.c_str(), 3 | (2 << 2)), 0);
  EXPECT_EQ(f.ioctl(23, nullptr, 1), 0);
  // Most significant bit first, 101 and 11111 join to 0xBF. The 12 bits of 0xABC then fill one
  // byte and a half, and wsyncbyte completes the last byte with zeros, so AB C0 follows.
  EXPECT_EQ(f.putbits(0x5, 3), 1);
  EXPECT_EQ(f.putbits(0x1F, 5), 1);
  EXPECT_EQ(f.putbits(0xABC, 12), 1);
  EXPECT_EQ(f.wsyncbyte(), 1);
  EXPECT_EQ(putil4(f, -2), 1);
  EXPECT_EQ(putib2(f, 0x1234), 1);
  EXPECT_EQ(putib8(f, 0x0102030405060708LL), 1);
  EXPECT_EQ(writestrz(f, "hi"), 1);
  // Three bytes of bits, the three integers, and "hi" with its terminating zero: 20 in all.
  EXPECT_EQ(f.ioctl(4), 3 + 4 + 2 + 8 + 3);
  f.seek(0);
  EXPECT_EQ(getu1(f), 0xBFu);
  EXPECT_EQ(getub2(f), 0xABC0u);
  // The peek does not advance, so getul4 reads the same four bytes again, this time as unsigned.
  EXPECT_EQ(peekil4(f), -2);
  EXPECT_EQ(getul4(f), 0xFFFFFFFEu);
  EXPECT_EQ(getib2(f), 0x1234);
  EXPECT_EQ(getub8(f), 0x0102030405060708ULL);
  char s[8];
  EXPECT_EQ(readstrz(f, s, sizeof(s)), 1);
  EXPECT_STREQ(s, "hi");
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(ReadFile(p).size(), 20u);

  // 36 shortens the file to the position at close
  ASSERT_EQ(f.open(p.c_str(), 3), 0);
  f.seek(5);
  // Like the fill byte command, 36 answers the previous setting, and 37 reads the current one.
  EXPECT_EQ(f.ioctl(36, nullptr, 1), 0);
  EXPECT_EQ(f.ioctl(37), 1);
  f.close();
  EXPECT_EQ(ReadFile(p).size(), 5u);
}

TEST_F(StreamFiles, ReadlineStoresWhatFitsAndSkipsTheRest)
{
  // size counts the terminating zero, and next is the byte that must follow the consumed line, or
  // -1 for the end of the file.
  struct Case { const char *text; int size; int result; const char *line; int next; };
  // The result is 1 only when the whole line fitted and its delimiter was found. "abcdef" in size
  // 4 keeps "abc", drops "def" with the newline and answers 0, while "abc" just fits. Text that
  // ends without a newline also answers 0, and size 0 consumes nothing.
  const Case cases[] = {
    {"abcdef\nx", 4, 0, "abc", 'x'},
    {"ab\nx", 4, 1, "ab", 'x'},
    {"abc\nx", 4, 1, "abc", 'x'},
    {"\nx", 4, 1, "", 'x'},
    {"ab", 4, 0, "ab", -1},
    {"abcdef", 4, 0, "abc", -1},
    {"ab\nx", 0, 0, "", 'a'},
  };
  int i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string name = "l" + std::to_string(i++);
    sbinfile f;
    ASSERT_EQ(f.open(Make(name, std::vector<uint8_t>(c.text, c.text + strlen(c.text))).c_str(), 2), 0);
    char line[8] = "zzzzzzz";
    EXPECT_EQ(readline(f, line, c.size, '\n'), c.result);
    if (c.size > 0) {
      EXPECT_STREQ(line, c.line);
    }
    uint8_t next = 0;
    int got = f.read(&next, 1);
    if (c.next < 0) {
      EXPECT_EQ(got, 0);
    } else {
      EXPECT_EQ(next, c.next);
    }
  }
}

TEST_F(StreamFiles, ControlCommands)
{
  sbinfile f;
  ASSERT_EQ(f.open(Make("a", Bytes(32)).c_str(), 2), 0);
  f.seek(12);
  struct Case { int cmd, val, result; };
  // The order matters, since all rows run on one stream and later ones read what earlier ones set.
  // With 12 of 32 bytes used, 13 and 14 answer 20. A 5 set through 27 reads back as -1 from 28,
  // and the buffer size set by 15 shows in 16 until 15 sets it to 0 again.
  const Case cases[] = {
    {0, 0, 12}, {1, 0, 12}, {4, 0, 32}, {13, 0, 20}, {14, 0, 20}, {16, 0, 0},
    {3, 0, 1},  // not writable: at the end of output
    {22, 0, -1}, {21, 7, -1}, {22, 0, 7},
    {24, 0, 0}, {23, 1, 0}, {24, 0, 1}, {26, 0, 1},
    {28, 0, 0}, {27, 5, 0}, {28, 0, -1}, {27, 0, -1},
    {49, 0, 0}, {2, 0, 0}, {52, 0, 0}, {99, 0, 0}, {37, 0, 0},
    {15, 8, 1}, {16, 0, 8}, {19, 0, 8}, {15, 0, 1}, {16, 0, 0},
    {42, 0, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(f.ioctl(c.cmd, nullptr, c.val), c.result) << "command " << c.cmd;
  EXPECT_NE(f.getmode() & binfile::moderead, 0) << "42 keeps a seekable stream readable";
}

// A stream without its own raw close is closed by the base one, which answers 0 whatever the
// seek that ends the mode answers.
TEST(BaseStream, TheBaseRawCloseAnswersZero)
{
  // Only rawseek is overridden, so close has to run the base raw close while every raw seek fails.
  struct Stuck : binfile {
    int rawseek(int) override { return -1; }
  } f;
  f.openmode(binfile::moderead | binfile::modeseek, 4, 16);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.getmode(), 0);
}

// The data vector and pos act as the model of a correct stream. Buffer sizes from 1 to 1024
// against requests of 0 to 299 bytes cover reads inside one buffer as well as reads that span
// many. Fixed seeds make a failure repeatable.
TEST_F(StreamFiles, BufferedReadsMatchUnbufferedOnes)
{
  std::vector<uint8_t> data(5000);
  std::mt19937 rng(7);
  for (auto &b : data) b = (uint8_t)rng();
  std::string p = Make("r", data);
  for (int size : {1, 8, 64, 1024}) {
    SCOPED_TRACE(size);
    sbinfile f;
    ASSERT_EQ(f.open(p.c_str(), 2), 0);
    ASSERT_EQ(f.setbuffer(size), 1);
    std::mt19937 ops(size);
    int pos = 0;
    for (int i = 0; i < 300; i++) {
      if (ops() % 4 == 0) {
        // Targets go up to 5199, past the 5000 bytes, so clamping at the end is exercised as well.
        pos = (int)(ops() % 5200);
        EXPECT_EQ(f.seek(pos), std::min(pos, 5000));
        pos = std::min(pos, 5000);
      }
      int n = (int)(ops() % 300);
      std::vector<uint8_t> got(n);
      bool peek = ops() % 5 == 0;
      int r = peek ? f.peek(got.data(), n) : f.read(got.data(), n);
      // At position 4900 a request for 250 must give 100.
      int expect = std::max(0, std::min(n, 5000 - pos));
      ASSERT_EQ(r, expect) << "at " << pos;
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + r, data.begin() + pos));
      if (!peek) pos += r;
      ASSERT_EQ(f.ioctl(0), pos);
    }
  }
}

TEST_F(StreamFiles, BufferedWritesReachTheFile)
{
  std::string p = dir.File("bw");
  sbinfile f;
  ASSERT_EQ(f.open(p.c_str(), 3 | (1 << 2)), 0);
  ASSERT_EQ(f.setbuffer(16), 1);
  std::vector<uint8_t> data = Bytes(100);
  EXPECT_EQ(f.write(data.data(), 10), 10);
  EXPECT_EQ(f.write(data.data() + 10, 90), 90);
  f.seek(5);
  EXPECT_EQ(getu1(f), 5u);
  // Reading byte 5 left the position at 6, so the write after it must land there and not where the
  // buffer was filled up to.
  EXPECT_EQ(f.putbyte(0xEE), 1);
  f.close();
  std::vector<uint8_t> back = ReadFile(p);
  ASSERT_EQ(back.size(), 100u);
  data[6] = 0xEE;
  EXPECT_EQ(back, data);

  // a buffer filled by writes is on the disk before the next write or the close
  ASSERT_EQ(f.open(p.c_str(), 3 | (2 << 2)), 0);
  ASSERT_EQ(f.setbuffer(8), 1);
  // Five bytes stay in the buffer of eight and the file is still empty. Three more fill it and are
  // written at once, and the next seven wait for close: 8 + 7 = 15.
  EXPECT_EQ(f.write(data.data(), 5), 5);
  EXPECT_EQ(ReadFile(p).size(), 0u);
  EXPECT_EQ(f.write(data.data() + 5, 3), 3);
  EXPECT_EQ(ReadFile(p), std::vector<uint8_t>(data.begin(), data.begin() + 8));
  EXPECT_EQ(f.write(data.data() + 8, 7), 7);
  EXPECT_EQ(ReadFile(p).size(), 8u);
  f.close();
  EXPECT_EQ(ReadFile(p), std::vector<uint8_t>(data.begin(), data.begin() + 15));
}

TEST_F(StreamFiles, OpenRefusesWhatIsNotARegularFile)
{
  sbinfile f;
  std::string missing = dir.File("missing");
  EXPECT_EQ(f.open(missing.c_str(), 2), -1);
  EXPECT_NE(access(missing.c_str(), F_OK), 0) << "opening to read never creates";
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open of a FIFO for reading waits for a writer, and none exists here.
  EXPECT_EQ(f.open(fifo.c_str(), 2), -1) << "a FIFO must neither hang nor open";
  EXPECT_EQ(f.open("/dev/zero", 2), -1);
  EXPECT_EQ(f.open(dir.path.c_str(), 2), -1);
  EXPECT_EQ(f.open(Make("x", {1}).c_str(), 2 | (3 << 2)), -1) << "exclusive creation of an existing file";
}

TEST_F(StreamFiles, BufferedStreamThatCannotSeek)
{
  std::vector<uint8_t> data(3000);
  std::mt19937 rng(3);
  for (auto &b : data) b = (uint8_t)rng();
  std::string p = Make("n", data);
  for (int size : {1, 8, 100}) {
    SCOPED_TRACE(size);
    sbinfile f;
    ASSERT_EQ(f.open(p.c_str(), 0), 0);
    ASSERT_EQ(f.setbuffer(size), 1);
    size_t pos = 0;
    std::mt19937 ops(size);
    while (pos < data.size()) {
      int n = 1 + (int)(ops() % 150);
      std::vector<uint8_t> got(n);
      int expect = (int)std::min<size_t>(n, data.size() - pos);
      if (ops() % 3 == 0) {
        // a peek sees no further than the buffer reaches
        int seen = std::min(expect, size);
        ASSERT_EQ(f.peek(got.data(), n), seen) << pos;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + seen, data.begin() + pos));
      }
      ASSERT_EQ(f.read(got.data(), n), expect) << pos;
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + expect, data.begin() + pos));
      pos += expect;
    }
    uint8_t b;
    EXPECT_EQ(f.read(&b, 1), 0);
    EXPECT_EQ(f.ioctl(9), 1);
  }
}

TEST_F(StreamFiles, PipesForwardAndLogFilesCopy)
{
  sbinfile target;
  ASSERT_EQ(target.open(Make("t", Bytes(50)).c_str(), 2), 0);
  binfile front;
  target.seek(10);
  // The pipe has no position of its own: it takes up the target's 10, and a seek on either side
  // shows on the other. Closing the front also closes the target, so the target must not be needed
  // afterwards.
  EXPECT_EQ(front.openpipe(&target, 0, 0, -1, -1, -1), 1);
  EXPECT_EQ(front.ioctl(0), 10);
  EXPECT_EQ(getu1(front), 10u);
  EXPECT_EQ(front.seek(20), 20);
  EXPECT_EQ(target.ioctl(0), 20);
  EXPECT_EQ(front.getmode(), target.getmode());
  EXPECT_EQ(front.close(), 0);
  EXPECT_EQ(target.getmode(), 0) << "closing the pipe closed its end";

  sbinfile src, log;
  ASSERT_EQ(src.open(Make("s", Bytes(30, 100)).c_str(), 2), 0);
  ASSERT_EQ(log.open(dir.File("log").c_str(), 3 | (1 << 2)), 0);
  EXPECT_EQ(src.ioctl(51, &log), 0);
  uint8_t buf[8];
  EXPECT_EQ(src.read(buf, 8), 8);
  src.seek(20);
  EXPECT_EQ(src.read(buf, 4), 4);
  log.close();
  std::vector<uint8_t> logged = ReadFile(dir.File("log"));
  // The two reads covered offsets 0 to 7 and 20 to 23, and each was logged at its own offset, so
  // the log ends at 24. The gap between them is not checked.
  ASSERT_EQ(logged.size(), 24u) << "the log follows the stream's position";
  EXPECT_EQ(logged[0], 100);
  EXPECT_EQ(logged[7], 107);
  EXPECT_EQ(logged[20], 120);
}

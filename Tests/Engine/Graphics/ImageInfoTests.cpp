/*
 * Feeds small picture files and hand-written chunks to CImageInfo and compares the pixels, sizes,
 * depths and error texts that come back. A Python script writes the files first, and the file
 * tests load them by name and check them against bytes worked out from that script, against
 * ImageMagick's reading, or against the image that was saved. The chunk and edge tests need no
 * such files and work on memory streams and pictures built in place. The helpers turn pictures,
 * files and colours into vectors and strings, so that one comparison covers a whole picture and a
 * failure prints it.
 */
#include "../Base/CommandOutput.h"
#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

using streamtest::Fnm;
using streamtest::Thrown;
using ::testing::HasSubstr;

namespace {

// Pictures the engine cannot write, made by Python and by ImageMagick's convert in the
// installation directory. File pixels are B, G, R (A); the loaded image holds R, G, B (A).
const char *_strFixtures = R"PY(
import struct, subprocess

def tga(name, w, h, bpp, pixels, imgtype=2, desc=0, idfield=b''):
    header = struct.pack('<BBB5sHHHHBB', len(idfield), 0, imgtype, bytes(5), 0, 0, w, h, bpp, desc)
    open(name, 'wb').write(header + idfield + pixels)

def pcx(name, xmin, ymin, xmax, ymax, planes, bpl, data, bpp=8):
    header = struct.pack('<BBBBhhhhHH48sBbHHHH54s', 10, 5, 1, bpp, xmin, ymin, xmax, ymax, 72, 72,
                         bytes(48), 0, planes, bpl, 1, 0, 0, bytes(54))
    assert len(header) == 128
    open(name, 'wb').write(header + data)

# 256 x 256 from the bottom-left corner: file row f, column x holds B = f, G = x, R = 7
tga('Big.tga', 256, 256, 24, b''.join(bytes([f, x, 7]) for f in range(256) for x in range(256)))
# 2 x 2, the four file pixels with B = 1..4, under each origin; one with an identification field
quad = b''.join(bytes([i, 0, 0, 255]) for i in range(1, 5))
for desc in (0x00, 0x10, 0x20, 0x30):
    tga('Origin%02X.tga' % desc, 2, 2, 32, quad, desc=desc, idfield=b'hello' if desc == 0x20 else b'')
# run-length packets: 0x81 repeats a pixel twice, 0x00 copies one, 0x80 repeats one once
tga('Runs.tga', 2, 2, 24, bytes([0x81, 1, 2, 3, 0x00, 4, 5, 6, 0x80, 7, 8, 9]), imgtype=10, desc=0x20)
tga('RunPastPicture.tga', 2, 2, 24, bytes([0xFF, 1, 2, 3, 0x00, 4, 5, 6]), imgtype=10, desc=0x20)
tga('RunPastFile.tga', 2, 2, 24, bytes([0x02, 1, 2, 3, 4]), imgtype=10, desc=0x20)
# 8 x 8, long enough to be probed as a PCX too
tga('Depth16.tga', 8, 8, 16, bytes(128))
# palette indices 5 200 7 / 9 9 9 with a run of 0 between: C0 99 writes nothing
pcx('Indices.pcx', 0, 0, 2, 1, 1, 4, bytes([5, 0xC1, 200, 0xC0, 0x99, 7, 0, 0xC3, 9, 0]))
# 2 x 1, one plane: a single run of 63 sevens, cut at the end of the two bytes the picture holds
pcx('LongRun.pcx', 0, 0, 1, 0, 1, 2, bytes([0xFF, 7]))
# three planes, red, green, blue, two bytes a line each, at x 10..11
pcx('Planes.pcx', 10, 0, 11, 1, 3, 2, bytes([10, 11, 20, 21, 30, 31, 12, 13, 22, 23, 32, 33]))
# five planes of two bytes, one row: 40 bits a pixel
pcx('FivePlanes.pcx', 0, 0, 1, 0, 5, 2, bytes(range(1, 11)))

# damaged headers and files cut short
tga('Width0.tga', 0, 4, 32, b'')
tga('Wide.tga', 16385, 1, 24, bytes(range(256)) * 192 + bytes(16385 * 3 - 256 * 192))
tga('Bits28.tga', 1, 1, 28, bytes([1, 2, 3]))
# 2^29 pixels from 4 MB of packets: within what the runs can fill, but 2 GB as 32-bit pixels
tga('HugeRuns.tga', 32768, 16384, 24, bytes(32768 * 16384 // 128), imgtype=10)
tga('PixelsCut.tga', 4, 4, 32, bytes(63))
tga('IdentificationPastEnd.tga', 1, 1, 24, bytes(3), idfield=bytes(200))
open('IdentificationPastEnd.tga', 'r+b').truncate(18 + 50)
tga('ColourMapped.tga', 1, 1, 24, bytes(3), imgtype=1)
open('Tiny.tga', 'wb').write(bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0]))
pcx('Reversed.pcx', 5, 0, 4, 0, 1, 2, bytes(4))
pcx('NoPlanes.pcx', 0, 0, 1, 0, 0, 2, bytes(4))
pcx('ShortLines.pcx', 0, 0, 3, 0, 1, 2, bytes(4))
pcx('WidePCX.pcx', 0, 0, 16384, 0, 1, 16386, bytes(4))
pcx('HugeLines.pcx', 0, 0, 0, 16383, 4, 65535, bytes(4))
open('Tiny.pcx', 'wb').write(bytes([10, 5, 1, 8]) + bytes(46))

# a 16 x 8 pattern written by ImageMagick, run-length and plain, and as planes in a PCX
rgba = bytes(((x * 37 + y * 11 + c * 71) * (c + 3)) % 256 for y in range(8) for x in range(16) for c in range(4))
rgb = b''.join(rgba[i:i + 3] for i in range(0, len(rgba), 4))
open('Pattern.rgba', 'wb').write(rgba)
open('Pattern.rgb', 'wb').write(rgb)
def convert(*args):
    subprocess.run(['convert', '-size', '16x8', '-depth', '8'] + list(args), check=True)
convert('rgba:Pattern.rgba', '-type', 'TrueColorAlpha', '-orient', 'TopLeft', '-compress', 'RLE', 'MagickRuns32.tga')
convert('rgb:Pattern.rgb', '-type', 'TrueColor', '-orient', 'TopLeft', '-compress', 'RLE', 'MagickRuns24.tga')
convert('rgb:Pattern.rgb', '-type', 'TrueColor', '-orient', 'TopLeft', '-compress', 'None', 'MagickPlain24.tga')
convert('rgb:Pattern.rgb', '-type', 'TrueColor', 'MagickPlanes.pcx')
)PY";

// Tests that load the script's files must be declared with this fixture, or nothing makes sure
// that the files exist.
class ImageFiles : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, so the files are shared: a test that overwrote
  // one would change what the later tests load.
  static void SetUpTestSuite() { streamtest::RunPython(_strFixtures); }
};

std::vector<UBYTE> Pixels(const CImageInfo &ii)
{
  // The cast comes first so that the product is taken in size_t rather than INDEX. Multiplying
  // before dividing keeps depths such as 40 exact: 2 x 3 x 40 / 8 = 30 bytes. An empty image gives
  // 0 and so an empty vector.
  const size_t ctBytes = (size_t)ii.ii_pixWidth * ii.ii_pixHeight * ii.ii_iBitsPerPixel / 8;
  return std::vector<UBYTE>(ii.ii_pubPicture, ii.ii_pubPicture + ctBytes);
}

std::vector<UBYTE> FileBytes(const char *strName)
{
  // The name is relative to the installation directory, where the script and SaveTGA_t put their
  // files.
  const std::string str = streamtest::ReadFile(streamtest::InstallDir() + strName);
  return std::vector<UBYTE>(str.begin(), str.end());
}

// An image of w x h pixels of the given depth, filled with a pattern.
void MakePicture(CImageInfo &ii, INDEX pixW, INDEX pixH, INDEX iBits)
{
  // Whole bytes are assumed: 5 x 3 at 24 bits gives 45. The pattern steps by 29, which is odd, so
  // the values repeat only after 256 bytes. In pictures as small as these no two bytes are equal,
  // and a swapped channel or row shows up in a comparison.
  const INDEX ctBytes = pixW * pixH * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX i = 0; i < ctBytes; i++) {
    pub[i] = (UBYTE)(i * 29 + 3);
  }
  // The buffer is not freed here. From now on callers reach it through ii.ii_pubPicture.
  ii.Attach(pub, pixW, pixH, iBits);
}

// What ImageMagick reads of a picture: the origin the file notes and the colour of the top-left
// pixel as "R,G,B", with the rows in file order or turned upright by that origin.
std::string MagickTopLeft(const char *strName, bool bAutoOrient)
{
  // Colours in an fx expression run from 0 to 1, hence the scaling by 255 and the 0.5 that rounds
  // to the nearest integer. Error output is joined to the result, so a complaint from convert
  // lands in the compared text and fails the test with its reason visible.
  const std::string strCommand = "convert '" + streamtest::InstallDir() + strName + "'" +
                                 (bAutoOrient ? " -auto-orient" : "") +
                                 " -format '%[orientation] %[fx:int(255*p{0,0}.r+0.5)],%[fx:int(255*p{0,0}.g+0.5)],"
                                 "%[fx:int(255*p{0,0}.b+0.5)]' info: 2>&1";
  return CommandOutput(strCommand);
}

// Gives the same "R,G,B" form as MagickTopLeft, so the two can be compared as strings. Three bytes
// must be readable at pub.
std::string RgbText(const UBYTE *pub)
{
  return std::to_string(pub[0]) + "," + std::to_string(pub[1]) + "," + std::to_string(pub[2]);
}

// Saved pictures start at their bottom-left corner (descriptor 0): the bottom row comes first.
// ImageMagick keeps a file's rows in file order and notes the origin, so its top-left pixel is
// the picture's bottom-left one until it is told to orient the picture.
TEST_F(ImageFiles, SavedPicturesLoadBack)
{
  for (INDEX iBits : {24, 32}) {
    CImageInfo ii;
    MakePicture(ii, 5, 3, iBits);
    const std::string strName = "Saved" + std::to_string(iBits) + ".tga";
    ii.SaveTGA_t(Fnm(strName.c_str()));
    const std::vector<UBYTE> aubFile = FileBytes(strName.c_str());
    // An 18-byte header and the bare pixels, with no identification field or footer: 18 + 45 = 63
    // bytes at 24 bits, 18 + 60 = 78 at 32.
    ASSERT_EQ(aubFile.size(), 18u + 5 * 3 * iBits / 8);
    EXPECT_EQ(aubFile[2], 2) << "uncompressed true colour";
    // Width and height are 16-bit little-endian fields at 12 and 14. The low byte is enough for
    // sides this small.
    EXPECT_EQ(aubFile[12], 5);
    EXPECT_EQ(aubFile[14], 3);
    EXPECT_EQ(aubFile[16], iBits);
    EXPECT_EQ(aubFile[17], 0) << "bottom-left origin";
    // each file row is the picture's row from the bottom, blue first
    const INDEX ctRowBytes = 5 * iBits / 8;
    // File row 0 is compared with image row 2, which starts at byte 30 for 24 bits. Only the first
    // pixel of a row is checked here; the reload below covers the rest.
    for (INDEX iFileRow = 0; iFileRow < 3; iFileRow++) {
      const UBYTE *pubFile = &aubFile[18 + iFileRow * ctRowBytes];
      const UBYTE *pubImage = ii.ii_pubPicture + (2 - iFileRow) * ctRowBytes;
      EXPECT_EQ(pubFile[0], pubImage[2]) << iFileRow;
      EXPECT_EQ(pubFile[1], pubImage[1]) << iFileRow;
      EXPECT_EQ(pubFile[2], pubImage[0]) << iFileRow;
    }
    // In file order the first pixel is that of image row 2. Once oriented, it is that of image row
    // 0.
    EXPECT_EQ(MagickTopLeft(strName.c_str(), false), "BottomLeft " + RgbText(ii.ii_pubPicture + 2 * ctRowBytes));
    EXPECT_EQ(MagickTopLeft(strName.c_str(), true), "TopLeft " + RgbText(ii.ii_pubPicture));

    CImageInfo iiLoaded;
    // Saving and loading both swap red with blue and turn the rows over, so the reload must give
    // back the original bytes. The checks on the raw file above are what would catch both sides
    // being wrong in the same way.
    iiLoaded.LoadAnyGfxFormat_t(Fnm(strName.c_str()));
    EXPECT_EQ(iiLoaded.ii_pixWidth, 5);
    EXPECT_EQ(iiLoaded.ii_pixHeight, 3);
    EXPECT_EQ(iiLoaded.ii_iBitsPerPixel, iBits);
    EXPECT_EQ(Pixels(iiLoaded), Pixels(ii)) << iBits << " bits";
  }
  CImageInfo ii;
  // SaveTGA_t takes 24 and 32 bits in the loop above; 16 is refused with an exception.
  MakePicture(ii, 2, 2, 16);
  EXPECT_EQ(Thrown([&] { ii.SaveTGA_t(Fnm("Saved16.tga")); }), "Unsupported BitsPerPixel in ImageInfo header.");
}

TEST_F(ImageFiles, TGAOriginsAndIdentificationField)
{
  // One object takes all the loads of this test, so each load has to replace the picture before
  // it.
  CImageInfo ii;
  ii.LoadTGA_t(Fnm("Big.tga"));
  ASSERT_EQ(ii.ii_pixWidth, 256);
  ASSERT_EQ(ii.ii_iBitsPerPixel, 24);
  // the last file row is the top row
  for (INDEX y : {0, 1, 255}) {
    for (INDEX x : {0, 1, 200}) {
      // Image row y is file row 255 - y, and the script stored the file row as blue. At x = 200, y
      // = 1 the offset is (256 + 200) * 3 = 1368 and the bytes there are 7, 200, 254.
      const UBYTE *pub = ii.ii_pubPicture + (y * 256 + x) * 3;
      EXPECT_EQ(pub[0], 7) << x << "," << y;
      EXPECT_EQ(pub[1], x) << x << "," << y;
      EXPECT_EQ(pub[2], 255 - y) << x << "," << y;
    }
  }

  // file pixels of blue 1 2 / 3 4 placed by descriptor bits 5 and 4
  struct Row { const char *strFile; std::vector<UBYTE> aubOrder; };
  // Bit 5 set means that the rows start at the top, bit 4 that they start at the right. For 0x10
  // the file rows 1 2 / 3 4 are mirrored to 2 1 / 4 3 and then turned over to 4 3 / 2 1.
  const Row arows[] = {
    {"Origin00.tga", {3, 4, 1, 2}},  // bottom-left: upside down
    {"Origin10.tga", {4, 3, 2, 1}},  // bottom-right: both
    {"Origin20.tga", {1, 2, 3, 4}},  // top-left, after a 5-byte identification field
    {"Origin30.tga", {2, 1, 4, 3}},  // top-right: mirrored
  };
  for (const Row &r : arows) {
    ii.LoadTGA_t(Fnm(r.strFile));
    std::vector<UBYTE> aubBlue;
    for (INDEX i = 0; i < 4; i++) {
      // Blue is the third of the four bytes in memory although it comes first in the file.
      aubBlue.push_back(ii.ii_pubPicture[i * 4 + 2]);
      EXPECT_EQ(ii.ii_pubPicture[i * 4 + 3], 255) << r.strFile;
    }
    EXPECT_EQ(aubBlue, r.aubOrder) << r.strFile;
  }
}

TEST_F(ImageFiles, RunLengthTGA)
{
  struct Row { const char *strFile; std::vector<UBYTE> aubPixels; };
  // A packet byte with its high bit set is a run, otherwise a copy, and the low seven bits plus
  // one give the count. In the second file 0xFF asks for 128 pixels, the picture takes four and
  // the next packet is not used. In the third, 0x02 announces three pixels but four bytes follow:
  // one whole pixel is kept, the odd byte is dropped and the rest is zero.
  const Row arows[] = {
    {"Runs.tga", {3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
    {"RunPastPicture.tga", {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
    {"RunPastFile.tga", {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  CImageInfo ii;
  for (const Row &r : arows) {
    ii.LoadTGA_t(Fnm(r.strFile));
    EXPECT_EQ(Pixels(ii), r.aubPixels) << r.strFile;
  }

  // what ImageMagick wrote reads as the pixels it was given
  const std::vector<UBYTE> aubRGBA = FileBytes("Pattern.rgba"), aubRGB = FileBytes("Pattern.rgb");
  for (const char *strFile : {"MagickRuns32.tga", "MagickRuns24.tga", "MagickPlain24.tga"}) {
    ii.LoadAnyGfxFormat_t(Fnm(strFile));
    EXPECT_EQ(ii.ii_pixWidth, 16) << strFile;
    EXPECT_EQ(ii.ii_pixHeight, 8) << strFile;
    // The loaded depth selects the reference: 16 x 8 pixels are 512 bytes with alpha and 384
    // without.
    EXPECT_EQ(Pixels(ii), ii.ii_iBitsPerPixel == 32 ? aubRGBA : aubRGB) << strFile;
  }
}

// Any side the header can hold loads, and the image keeps the header's bits per pixel.
TEST_F(ImageFiles, TGAOfAnySideKeepsItsHeadersDepth)
{
  struct Row { const char *strFile; INDEX pixWidth, pixHeight, iBits; };
  // Wide.tga holds 16385 x 3 = 49155 bytes. A width of 0 needs no pixel data, and the height of 4
  // is still kept. At 28 bits a pixel takes 28 / 8 = 3 whole bytes from the file.
  const Row arows[] = {{"Wide.tga", 16385, 1, 24}, {"Width0.tga", 0, 4, 32}, {"Bits28.tga", 1, 1, 28}};
  for (const Row &r : arows) {
    CImageInfo ii;
    ii.LoadTGA_t(Fnm(r.strFile));
    EXPECT_EQ(ii.ii_pixWidth, r.pixWidth) << r.strFile;
    EXPECT_EQ(ii.ii_pixHeight, r.pixHeight) << r.strFile;
    EXPECT_EQ(ii.ii_iBitsPerPixel, r.iBits) << r.strFile;
  }
  CImageInfo ii;
  ii.LoadTGA_t(Fnm("Wide.tga"));
  // The second pixel is 3, 4, 5 in the file and is reversed on loading. The last pixel, number
  // 16384, starts at byte 49152, where the script's repeated pattern ends and its three zero bytes
  // begin.
  EXPECT_EQ(RgbText(ii.ii_pubPicture + 3), "5,4,3");
  EXPECT_EQ(RgbText(ii.ii_pubPicture + 3 * 16384), "0,0,0");
  ii.LoadTGA_t(Fnm("Bits28.tga"));
  EXPECT_EQ(RgbText(ii.ii_pubPicture), "3,2,1");
}

TEST_F(ImageFiles, PCXPlanesAndPaletteIndices)
{
  CImageInfo ii;
  // The probe fills in size and depth. The corners are inclusive, so x 10..11 is 2 pixels wide,
  // and 3 planes of 8 bits make 24 bits a pixel.
  EXPECT_EQ(ii.GetGfxFileInfo_t(Fnm("Planes.pcx")), PCX_FILE);
  EXPECT_EQ(ii.ii_pixWidth, 2);
  EXPECT_EQ(ii.ii_pixHeight, 2);
  EXPECT_EQ(ii.ii_iBitsPerPixel, 24);

  ii.LoadAnyGfxFormat_t(Fnm("Planes.pcx"));
  // A PCX line stores its planes one after another, and loading interleaves them: 10 11 / 20 21 /
  // 30 31 becomes 10 20 30, 11 21 31.
  EXPECT_EQ(Pixels(ii), (std::vector<UBYTE>{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}));
  ii.LoadAnyGfxFormat_t(Fnm("FivePlanes.pcx"));
  EXPECT_EQ(ii.ii_iBitsPerPixel, 40);
  // Pixel 0 takes the first byte of each two-byte plane, 1 3 5 7 9, and pixel 1 takes the second
  // ones.
  EXPECT_EQ(Pixels(ii), (std::vector<UBYTE>{1, 3, 5, 7, 9, 2, 4, 6, 8, 10}));
  ii.LoadPCX_t(Fnm("Indices.pcx"));
  EXPECT_EQ(ii.ii_iBitsPerPixel, 8);
  // Lines are 4 bytes long for 3 pixels, so the last byte of each line is padding and must be
  // skipped. 200 is written as C1 200 because a byte from 0xC0 up is read as a run count. The
  // indices are kept as they are, with no palette applied.
  EXPECT_EQ(Pixels(ii), (std::vector<UBYTE>{5, 200, 7, 9, 9, 9}));
  ii.LoadPCX_t(Fnm("LongRun.pcx"));
  EXPECT_EQ(Pixels(ii), (std::vector<UBYTE>{7, 7}));
  ii.LoadAnyGfxFormat_t(Fnm("MagickPlanes.pcx"));
  EXPECT_EQ(Pixels(ii), FileBytes("Pattern.rgb"));
}

TEST_F(ImageFiles, SixteenBitTGAIsNotSupported)
{
  CImageInfo ii;
  MakePicture(ii, 3, 1, 24);
  // Probing reports an unknown format by its return value and leaves the image alone, while the
  // loaders below throw.
  EXPECT_EQ(ii.GetGfxFileInfo_t(Fnm("Depth16.tga")), UNSUPPORTED_FILE);
  EXPECT_EQ(ii.ii_pixWidth, 3) << "left as it was";
  // a file too short for the header probed is the stream's error, the image again left as it was
  EXPECT_THAT(Thrown([&] { ii.GetGfxFileInfo_t(Fnm("Tiny.tga")); }), HasSubstr("Cannot read 18 bytes at position 0 of 10"));
  // Tiny.pcx has 50 bytes, enough for the 18 of a TGA header but not for the 128 of a PCX header.
  EXPECT_THAT(Thrown([&] { ii.GetGfxFileInfo_t(Fnm("Tiny.pcx")); }), HasSubstr("Cannot read 128 bytes at position 0 of 50"));
  EXPECT_EQ(ii.ii_pixWidth, 3);
  EXPECT_EQ(Thrown([&] { ii.LoadAnyGfxFormat_t(Fnm("Depth16.tga")); }), "Gfx format not supported.");
  EXPECT_EQ(Thrown([&] { ii.LoadTGA_t(Fnm("Depth16.tga")); }), "Unsupported BitsPerPixel in TGA format.");
  // Unlike the probe, a failed load drops the picture that the image held before.
  EXPECT_EQ(ii.ii_pubPicture, nullptr);
}

TEST_F(ImageFiles, SoftwareSwappingIsNotedOncePerProcess)
{
  // a process of its own, where no picture was loaded yet
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The threadsafe style starts the test program afresh for the child, so loads made by earlier
  // tests do not count. Two loads of each format must print one note each, TGA first. The expected
  // text includes the place of each note in the engine source, so moving those notes means
  // changing it here. The exit code carries the verdict, and the captured text is printed again to
  // appear in a failure report.
  EXPECT_EXIT(
      {
        ::testing::internal::CaptureStderr();
        CImageInfo ii;
        ii.LoadTGA_t(Fnm("Runs.tga"));
        ii.LoadTGA_t(Fnm("Origin00.tga"));
        ii.LoadPCX_t(Fnm("Planes.pcx"));
        ii.LoadPCX_t(Fnm("Indices.pcx"));
        const std::string str = ::testing::internal::GetCapturedStderr();
        const bool bOnce =
            str == "STUBBED: Byte swapping TGA data in Sources/Engine/Graphics/ImageInfo, line 368.\n"
                   "STUBBED: Byte swapping PCX data in Sources/Engine/Graphics/ImageInfo, line 525.\n";
        fputs(str.c_str(), stderr);
        exit(bOnce ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ImageFiles, DamagedFilesLeaveTheImageEmpty)
{
  struct Row { const char *strFile; const char *strMessage; };
  // PixelsCut.tga has 63 of its 64 pixel bytes. IdentificationPastEnd.tga announces 200 bytes of
  // identification where 50 follow the header. ShortLines.pcx gives 2 bytes a line to 4 pixels.
  // HugeLines.pcx shows a picture of only 1 x 16384, but its lines add up to 4 x 65535 x 16384
  // bytes, beyond 32-bit signed range.
  const Row arows[] = {
    {"HugeRuns.tga", "Unsupported TGA format."},
    {"PixelsCut.tga", "Unsupported TGA format."},
    {"IdentificationPastEnd.tga", "Unsupported TGA format."},
    {"ColourMapped.tga", "Unsupported TGA format."},
    {"Tiny.tga", "Cannot read 18 bytes at position 0 of 10"},
    {"Reversed.pcx", "Unsupported PCX format."},
    {"NoPlanes.pcx", "Unsupported PCX format."},
    {"ShortLines.pcx", "Unsupported PCX format."},
    {"WidePCX.pcx", "Unsupported PCX format."},
    {"HugeLines.pcx", "Unsupported PCX format."},
    {"Tiny.pcx", "Cannot read 128 bytes at position 0 of 50"},
    {"Missing.tga", "Cannot open file"},
  };
  for (const Row &r : arows) {
    CImageInfo ii;
    // The image starts out filled, so finding it empty afterwards proves that the failed load
    // cleared it.
    MakePicture(ii, 2, 2, 32);
    const std::string strName(r.strFile);
    // The extension selects the loader directly, without the format probe, so the message is the
    // loader's own.
    const std::string strError = Thrown([&] {
      if (strName.find(".pcx") != std::string::npos) {
        ii.LoadPCX_t(Fnm(r.strFile));
      } else {
        ii.LoadTGA_t(Fnm(r.strFile));
      }
    });
    EXPECT_THAT(strError, HasSubstr(r.strMessage)) << r.strFile;
    EXPECT_EQ(ii.ii_pubPicture, nullptr) << r.strFile;
    EXPECT_EQ(ii.ii_pixWidth + ii.ii_pixHeight + ii.ii_iBitsPerPixel, 0) << r.strFile;
  }
}

// An image-info chunk written field by field.
void WriteChunk(CTMemoryStream &strm, SLONG slSize, INDEX pixW, INDEX pixH, INDEX iBits, SLONG slPictureSize,
                INDEX ctPictureBytes)
{
  // The announced picture size and the number of bytes written are separate parameters, so that a
  // chunk can promise more than it holds. The stream is rewound at the end because reading starts
  // at the current position.
  strm.WriteID_t(CChunkID("CTII"));
  strm << slSize << pixW << pixH << iBits;
  strm.WriteID_t(CChunkID("IPIC"));
  strm << slPictureSize;
  const std::string str(ctPictureBytes, 0x5A);
  strm.Write_t(str.data(), ctPictureBytes);
  strm.SetPos_t(0);
}

TEST(ImageInfoChunks, RoundTripAndDamagedChunks)
{
  streamtest::InstallDir();
  CImageInfo ii;
  MakePicture(ii, 3, 2, 32);
  CTMemoryStream strm;
  ii.Write_t(&strm);
  const std::string strData = streamtest::MemoryStreamData(strm);
  EXPECT_EQ(strData.substr(0, 4), "CTII");
  // Chunk name, size, three 4-byte fields, then name and size of the picture part, then 3 x 2 x 4
  // = 24 bytes of pixels.
  EXPECT_EQ(strData.size(), 4u + 4 + 12 + 8 + 24);
  strm.SetPos_t(0);
  CImageInfo iiRead;
  iiRead.Read_t(&strm);
  EXPECT_EQ(iiRead.ii_pixWidth, 3);
  EXPECT_EQ(iiRead.ii_iBitsPerPixel, 32);
  EXPECT_EQ(Pixels(iiRead), Pixels(ii));
  // an empty image and one of five planes read back as they were written
  for (INDEX iBits : {0, 40}) {
    CImageInfo iiOther;
    if (iBits != 0) {
      MakePicture(iiOther, 2, 3, iBits);
    }
    CTMemoryStream strmOther;
    iiOther.Write_t(&strmOther);
    strmOther.SetPos_t(0);
    CImageInfo iiOtherRead;
    ASSERT_EQ(Thrown([&] { iiOtherRead.Read_t(&strmOther); }), "") << iBits;
    EXPECT_EQ(iiOtherRead.ii_iBitsPerPixel, iBits);
    EXPECT_EQ(iiOtherRead.ii_pixWidth, iiOther.ii_pixWidth);
    EXPECT_EQ(Pixels(iiOtherRead), Pixels(iiOther)) << iBits;
  }

  struct Row { const char *strName; SLONG slSize; INDEX pixW, pixH, iBits; SLONG slPicture; INDEX ctBytes; const char *strMessage; };
  // Rows that are not about the chunk size pass 20, so that another value is what stops them.
  // 65536 x 8192 x 4 is exactly 2^31, one more than a signed 32-bit size can hold. 1000 x 1000 x 4
  // does match the announced 4000000, but 16 bytes follow. A 2 x 2 picture at 8 bits needs 4
  // bytes, so an announced 5 is refused even though 5 are there.
  const Row arows[] = {
    {"size 21", 21, 2, 2, 8, 4, 4, "Invalid image info file."},
    {"negative width", 20, -2, 2, 8, 4, 4, "Invalid image info file."},
    {"12 bits", 20, 2, 2, 12, 4, 4, "Invalid image info file."},
    {"negative bits", 20, 2, 2, -8, 0, 0, "Invalid image info file."},
    {"2^31 bytes", 20, 65536, 8192, 32, 0, 0, "Invalid image info file."},
    {"beyond the stream", 20, 1000, 1000, 32, 4000000, 16, "does not fit in the file"},
    {"picture of another size", 20, 2, 2, 8, 5, 5, "Chunk size not equal as expected size"},
    {"cut short", 20, 4, 4, 8, 16, 0, "does not fit in the file"},
  };
  for (const Row &r : arows) {
    CTMemoryStream strmBad;
    WriteChunk(strmBad, r.slSize, r.pixW, r.pixH, r.iBits, r.slPicture, r.ctBytes);
    CImageInfo iiBad;
    MakePicture(iiBad, 2, 2, 32);
    EXPECT_THAT(Thrown([&] { iiBad.Read_t(&strmBad); }), HasSubstr(r.strMessage)) << r.strName;
    EXPECT_EQ(iiBad.ii_pubPicture, nullptr) << r.strName;
    EXPECT_EQ(iiBad.ii_pixWidth, 0) << r.strName;
  }
}

TEST(ImageInfoEdges, OpaqueColoursGrowIntoTransparency)
{
  // a 3 x 3 image with only its centre transparent: the average of the neighbours of alpha
  // 255; one of alpha 100 counts as visible but not in the average
  CImageInfo ii;
  MakePicture(ii, 3, 3, 32);
  // This pointer is used across the ExpandEdges calls, so the test relies on the pixels being
  // changed in place.
  UBYTE *pub = ii.ii_pubPicture;
  const UBYTE aubRed[9] = {10, 20, 30, 40, 0, 60, 70, 80, 250};
  for (INDEX i = 0; i < 9; i++) {
    pub[i * 4 + 0] = aubRed[i];
    pub[i * 4 + 1] = 1;
    pub[i * 4 + 2] = 2;
    // The centre, index 4, is transparent, the last corner has alpha 100 and the other seven
    // pixels are opaque.
    pub[i * 4 + 3] = i == 4 ? 0 : i == 8 ? 100 : 255;
  }
  const std::vector<UBYTE> aubBefore = Pixels(ii);
  // With no passes requested nothing may change.
  ii.ExpandEdges(0);
  EXPECT_EQ(Pixels(ii), aubBefore);
  ii.ExpandEdges(5);
  // Byte 16 is the centre's red. The seven opaque neighbours sum to 310, and 310 / 7 is 44 in
  // integer division; counting the corner's 250 as well would give 70. Asking for five passes
  // still leaves the result of the first one.
  EXPECT_EQ(pub[16], (10 + 20 + 30 + 40 + 60 + 70 + 80) / 7);
  EXPECT_EQ(pub[17], 1);
  EXPECT_EQ(pub[19], 0) << "alpha stays";

  // no neighbour of alpha 255: the pixel stays as it is
  for (INDEX i = 0; i < 9; i++) {
    pub[i * 4 + 3] = i == 4 ? 0 : 100;
  }
  // 33 differs from the 44 left by the earlier call and from the reds around it, so a rewritten
  // centre would be noticed. With no opaque neighbour there is nothing to average.
  pub[16] = 33;
  ii.ExpandEdges(1);
  EXPECT_EQ(pub[16], 33);
}

}  // namespace

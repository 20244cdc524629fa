// Seeds of the group-archive target: small zip files of stored and deflated entries, a
// directory entry and an archive comment, and one whose entry claims more than its data gives.
//   GroupArchiveSeeds <dir>

#include <Engine/Base/ByteOrder.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

// Builds three small zip files in memory and writes them to the directory given as the argument.
// For each Entry, WriteArchive appends a local header and the packed data to the file, and
// collects the matching central header in a second string that follows all the data; the end
// record and the comment come last. AppendHeader writes both kinds of header, so their shared
// fields stay in step, and Append16 and Append32 store the numbers in little-endian order. A
// claimed size other than 0 replaces the true one in both headers.
struct Entry {
  std::string strName;
  std::string strData;
  bool bDeflate;
  ULONG ulClaimedSize;   // 0: the data's own size
};

static void Append16(std::string &str, UWORD uw)
{
  UBYTE aub[2];
  WriteLE16(aub, uw);
  str.append((const char *)aub, 2);
}

static void Append32(std::string &str, ULONG ul)
{
  UBYTE aub[4];
  WriteLE32(aub, ul);
  str.append((const char *)aub, 4);
}

static std::string RawDeflate(const std::string &strData)
{
  z_stream zs = {};
  // Window bits of -15 make zlib write a bare deflate stream without its own header and checksum,
  // which is the form a zip entry holds.
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so one call with Z_FINISH has room to write the whole
  // stream; total_out then tells how much of the buffer was used.
  std::vector<Bytef> aub(deflateBound(&zs, strData.size()));
  zs.next_in = (Bytef *)strData.data();
  zs.avail_in = (uInt)strData.size();
  zs.next_out = aub.data();
  zs.avail_out = (uInt)aub.size();
  deflate(&zs, Z_FINISH);
  const std::string strOut((const char *)aub.data(), zs.total_out);
  deflateEnd(&zs);
  return strOut;
}

// One header, local or central: the fields they share, in their order.
static void AppendHeader(std::string &str, ULONG ulSignature, bool bCentral, const Entry &e, ULONG ulCRC,
                         size_t ctPacked, ULONG ulLocalOffset)
{
  Append32(str, ulSignature);
  if (bCentral) Append16(str, 20);   // version made by
  Append16(str, 20);                 // version needed
  Append16(str, 0);                  // flags
  // Zip method 8 is deflate, 0 is stored.
  Append16(str, e.bDeflate ? 8 : 0);
  Append32(str, 0);                  // time and date
  Append32(str, ulCRC);
  Append32(str, (ULONG)ctPacked);
  // Only the unpacked size can be falsified: Claim.bin states 0x7FFFFFFF here, while its CRC and
  // packed size still describe the four bytes it has.
  Append32(str, e.ulClaimedSize != 0 ? e.ulClaimedSize : (ULONG)e.strData.size());
  Append16(str, (UWORD)e.strName.size());
  Append16(str, 0);                  // extra field
  if (bCentral) {
    Append16(str, 0);                // comment
    Append16(str, 0);                // disk
    Append16(str, 0);                // internal attributes
    Append32(str, 0);                // external attributes
    Append32(str, ulLocalOffset);
  }
  str += e.strName;
}

static bool WriteArchive(const std::string &strPath, const std::vector<Entry> &aEntries, const std::string &strComment)
{
  std::string strFile, strDirectory;
  for (const Entry &e : aEntries) {
    const ULONG ulCRC = crc32(0, (const Bytef *)e.strData.data(), (uInt)e.strData.size());
    const std::string strPacked = e.bDeflate ? RawDeflate(e.strData) : e.strData;
    // The central header must be built first: strFile.size() is now the offset at which this
    // entry's local header will start, and the next line moves it.
    AppendHeader(strDirectory, 0x02014B50UL, true, e, ulCRC, strPacked.size(), (ULONG)strFile.size());
    AppendHeader(strFile, 0x04034B50UL, false, e, ulCRC, strPacked.size(), 0);
    strFile += strPacked;
  }
  // Taken before the directory is appended, so it is the offset at which the directory begins.
  const ULONG ulDirectory = (ULONG)strFile.size();
  strFile += strDirectory;
  Append32(strFile, 0x06054B50UL);
  Append32(strFile, 0);   // this disk and the directory's disk
  // The entry count appears twice, once for this disk and once for the whole archive.
  Append16(strFile, (UWORD)aEntries.size());
  Append16(strFile, (UWORD)aEntries.size());
  Append32(strFile, (ULONG)strDirectory.size());
  Append32(strFile, ulDirectory);
  Append16(strFile, (UWORD)strComment.size());
  strFile += strComment;
  FILE *f = fopen(strPath.c_str(), "wb");
  if (f == NULL) return false;
  const bool bWritten = fwrite(strFile.data(), 1, strFile.size(), f) == strFile.size();
  // fclose stands first so that the file is closed even after a short write.
  return fclose(f) == 0 && bWritten;
}

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: GroupArchiveSeeds <dir>\n");
    return 2;
  }
  const std::string strDir = std::string(argv[1]) + "/";
  std::string strText;
  for (int i = 0; i < 300; i++) strText += "line " + std::to_string(i) + "\n";
  // The chain stops at the first archive that cannot be written. Empty.txt is marked as deflated,
  // so it has a short packed stream although its unpacked size is 0.
  const bool bOK =
    WriteArchive(strDir + "Mixed.gro", {{"Stored.txt", "0123456789", false, 0},
                                        {"Dir/", "", false, 0},
                                        {"Dir/Deflated.txt", strText, true, 0},
                                        {"Empty.txt", "", true, 0}}, "comment")
    && WriteArchive(strDir + "Zeros.gro", {{"Zeros.bin", std::string(100000, '\0'), true, 0}}, "")
    && WriteArchive(strDir + "Claims.gro", {{"Claim.bin", "abcd", false, 0x7FFFFFFF},
                                            {"Bomb.bin", std::string(1000, 'a'), true, 0x7FFFFFFF}}, "");
  return bOK ? 0 : 1;
}

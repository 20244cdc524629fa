#include "Archive.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace datagen {

namespace {

const uint32_t LOCAL_HEADER = 0x04034B50;
const uint32_t CENTRAL_HEADER = 0x02014B50;
const uint32_t END_OF_DIRECTORY = 0x06054B50;
const uint16_t VERSION = 20;              // 2.0: what stored entries need
const uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;   // 1980-01-01
const size_t MAX_NAME = 512;              // the engine's reader takes no longer name
const size_t MAX_ENTRIES = 32767;         // its entry count is a signed 16-bit number

void Put(std::string &str, uint32_t ul, int ctBytes)
{
  for (int i = 0; i < ctBytes; i++) {
    str += (char)(ul >> (8 * i));
  }
}

// The fields a local header and a central header share, from "version needed" to the name's length.
void PutCommon(std::string &str, const ArchiveEntry &ae, uint32_t ulCRC)
{
  Put(str, VERSION, 2);                            // version needed
  Put(str, 0, 2);                                  // flags
  Put(str, 0, 2);                                  // stored
  Put(str, 0, 2);                                  // time
  Put(str, DOS_DATE, 2);
  Put(str, ulCRC, 4);
  Put(str, (uint32_t)ae.ae_strBytes.size(), 4);    // compressed size
  Put(str, (uint32_t)ae.ae_strBytes.size(), 4);    // uncompressed size
  Put(str, (uint32_t)ae.ae_strName.size(), 2);
}

}  // namespace

void WriteArchive(const std::string &strFile, const std::vector<ArchiveEntry> &aae)
{
  if (aae.size() > MAX_ENTRIES) {
    throw std::runtime_error(strFile + ": " + std::to_string(aae.size()) + " entries, more than an archive holds");
  }
  std::string strData, strDirectory;
  for (const ArchiveEntry &ae : aae) {
    if (ae.ae_strName.empty() || ae.ae_strName.size() > MAX_NAME) {
      throw std::runtime_error(strFile + ": '" + ae.ae_strName + "' cannot be an archive's entry name");
    }
    const uint32_t ulCRC = crc32(0, (const Bytef *)ae.ae_strBytes.data(), (uInt)ae.ae_strBytes.size());
    const uint32_t ulOffset = (uint32_t)strData.size();
    Put(strData, LOCAL_HEADER, 4);
    PutCommon(strData, ae, ulCRC);
    Put(strData, 0, 2);                            // extra field
    strData += ae.ae_strName + ae.ae_strBytes;

    Put(strDirectory, CENTRAL_HEADER, 4);
    Put(strDirectory, VERSION, 2);                 // made by
    PutCommon(strDirectory, ae, ulCRC);
    Put(strDirectory, 0, 2);                       // extra field
    Put(strDirectory, 0, 2);                       // comment
    Put(strDirectory, 0, 2);                       // disk
    Put(strDirectory, 0, 2);                       // internal attributes
    Put(strDirectory, 0, 4);                       // external attributes
    Put(strDirectory, ulOffset, 4);
    strDirectory += ae.ae_strName;
  }
  if (strData.size() + strDirectory.size() > 0xFFFFFFFFull) {
    throw std::runtime_error(strFile + ": more than 4 GB, too large for an archive without extensions");
  }
  std::string strEnd;
  Put(strEnd, END_OF_DIRECTORY, 4);
  Put(strEnd, 0, 2);                               // this disk
  Put(strEnd, 0, 2);                               // the directory's disk
  Put(strEnd, (uint32_t)aae.size(), 2);            // entries on this disk
  Put(strEnd, (uint32_t)aae.size(), 2);            // entries
  Put(strEnd, (uint32_t)strDirectory.size(), 4);
  Put(strEnd, (uint32_t)strData.size(), 4);        // where the directory starts
  Put(strEnd, 0, 2);                               // comment

  // written beside and renamed, so that a reader never finds half an archive
  const std::string strTemp = strFile + ".tmp";
  {
    std::ofstream f(strTemp, std::ios::binary | std::ios::trunc);
    f << strData << strDirectory << strEnd;
    if (!f.flush()) {
      throw std::runtime_error(strTemp + ": cannot be written");
    }
  }
  if (std::rename(strTemp.c_str(), strFile.c_str()) != 0) {
    throw std::runtime_error(strFile + ": cannot be written");
  }
}

}  // namespace datagen

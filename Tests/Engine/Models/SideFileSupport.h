#pragma once
// Model side files (".ini" beside a ".mdl") for the model tests and the fuzz seeds, written chunk by
// chunk with a memory stream as the modelling tool lays them out, with any bytes between.

#include <Engine/Base/Stream.h>
#include <Engine/Base/FileName.h>

#include <string>
#include <vector>

namespace modeltest {

// One attachment of an "ATTM" list; an animation below 0 writes the older entry, which has a
// second file name in place of "AMAN" and its number.
struct SideFileEntry {
  INDEX sfe_bVisible;
  std::string sfe_strModel;
  INDEX sfe_iAnimation;
};

class SideFileWriter {
public:
  CTMemoryStream sfw_strm;

  SideFileWriter &Junk(const std::string &strBytes)
  {
    sfw_strm.Write_t(strBytes.data(), (SLONG)strBytes.size());
    return *this;
  }
  // "WTEX", "FXTR", "FXTS" or "FXTB"; the main texture's chunk has a number before the name
  SideFileWriter &Texture(const char *strChunk, const std::string &strTexture)
  {
    sfw_strm.WriteID_t(CChunkID(strChunk));
    if (std::string(strChunk) == "WTEX") {
      sfw_strm << (INDEX)1;
    }
    sfw_strm << CTFileName(CTString(strTexture.c_str()));
    return *this;
  }
  SideFileWriter &Attachments(const std::vector<SideFileEntry> &aEntries)
  {
    sfw_strm.WriteID_t(CChunkID("ATTM"));
    sfw_strm << (INDEX)aEntries.size();
    for (const SideFileEntry &e : aEntries) {
      sfw_strm << e.sfe_bVisible << CTString("Attachment") << CTFileName(CTString(e.sfe_strModel.c_str()));
      if (e.sfe_iAnimation >= 0) {
        sfw_strm.WriteID_t(CChunkID("AMAN"));
        sfw_strm << e.sfe_iAnimation;
      } else {
        sfw_strm << CTFileName(CTString("Models/Unused.tex"));
      }
    }
    return *this;
  }
  std::string Bytes(void)
  {
    void *pv;
    SLONG slSize;
    sfw_strm.LockBuffer(&pv, &slSize);
    std::string str((const char *)pv, (size_t)slSize);
    sfw_strm.UnlockBuffer();
    return str;
  }
};

}  // namespace modeltest

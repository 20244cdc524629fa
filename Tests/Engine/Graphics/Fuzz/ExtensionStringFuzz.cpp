// The driver's extension string against the whole-word test: whatever the driver answers, a
// name is published exactly when it stands in the string as a word of its own.
// Input: one byte with the name's length, the name, then the extension string.

#include <Engine/Graphics/GfxLibrary.h>

#include <cstdint>
#include <cstdlib>
#include <string>

static bool IsWord(const std::string &strExtensions, const std::string &strName)
{
  if (strName.empty()) {
    return false;
  }
  // a search goes on behind an occurrence that is not a word, never inside it
  for (size_t i = strExtensions.find(strName); i != std::string::npos;
       i = strExtensions.find(strName, i + strName.size())) {
    const size_t iEnd = i + strName.size();
    if (iEnd == strExtensions.size() || strExtensions[iEnd] == ' ') {
      return true;
    }
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubData, size_t ctSize)
{
  static CGfxLibrary *pgfx = new CGfxLibrary;
  if (ctSize == 0) {
    return 0;
  }
  const size_t ctName = pubData[0] % 64 < ctSize - 1 ? pubData[0] % 64 : ctSize - 1;
  // C strings: the driver's string ends at its first zero, and so does a name
  std::string strName((const char *)pubData + 1, ctName);
  std::string strExtensions((const char *)pubData + 1 + ctName, ctSize - 1 - ctName);
  strName = strName.c_str();
  strExtensions = strExtensions.c_str();

  pgfx->gl_strExtensions = strExtensions.c_str();
  pgfx->gl_strSupportedExtensions = "";
  pgfx->gl_ulFlags = 0;
  pgfx->TestExtension_OGL(1, strName.c_str());
  const bool bPublished = pgfx->gl_ulFlags == 1;
  if (bPublished != IsWord(strExtensions, strName) ||
      (bPublished && std::string((const char *)pgfx->gl_strSupportedExtensions) != strName + " ")) {
    abort();
  }
  return 0;
}

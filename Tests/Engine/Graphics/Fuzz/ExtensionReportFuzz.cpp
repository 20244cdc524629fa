// The driver's extension string as the device report lists it: whatever the driver answers,
// every blank-ended word (an empty one too) becomes an indented line of its own, text after the
// last blank is left out, and a string without a blank reads "none".
// Input: the extension string.

#include <Engine/Graphics/GfxLibrary.h>

#include <cstdint>
#include <cstdlib>
#include <string>

static std::string Listed(const std::string &strExtensions)
{
  std::string strListed = "\n";
  size_t iWord = 0;
  for (size_t iBlank = strExtensions.find(' '); iBlank != std::string::npos; iBlank = strExtensions.find(' ', iWord)) {
    strListed += "    " + strExtensions.substr(iWord, iBlank - iWord) + "\n";
    iWord = iBlank + 1;
  }
  return strListed == "\n" ? "none\n" : strListed;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubData, size_t ctSize)
{
  // a C string: the driver's string ends at its first zero
  const std::string strExtensions = std::string((const char *)pubData, ctSize).c_str();
  if (std::string((const char *)ReformatExtensionsString(strExtensions.c_str())) != Listed(strExtensions)) {
    abort();
  }
  return 0;
}

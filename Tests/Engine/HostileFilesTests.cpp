// Asset files as a level or a mod from elsewhere may bring them, damaged or made to harm: each
// is refused with its message, in little time and memory, and nothing crashes. Shader
// definitions naming functions outside their library, model instance trees at and past the depth
// the readers take, and pictures whose headers ask for far more than their files hold.

#include "Base/ResourceTestSupport.h"

#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Ska/ModelInstance.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

using streamtest::Fnm;
using streamtest::InstallDir;
using streamtest::MemoryStreamData;
using streamtest::Thrown;

namespace {

// The test shader library in the installation's Bin/, as the game's libraries lie.
void InstallShaderLibrary(void)
{
  streamtest::MakeDirs(InstallDir() + "Bin");
  const std::string strCommand = "cp '" ZE_TEST_BINARY_DIR "/Bin/libZTestShader.so' '" + InstallDir() + "Bin/'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
}

// The message of loading a shader definition.
std::string LoadShader(const std::string &strName, const std::string &strInfo)
{
  restest::WriteInstallFile("Shaders/Hostile.sha",
                            "Package: TFNM Bin\\ZTestShader.dll\nName: " + strName + "\nInfo: " + strInfo + "\n");
  CShader sh;
  return Thrown([&] { sh.Load_t(Fnm("Shaders/Hostile.sha")); });
}

std::string NotInLibrary(const std::string &strFunction)
{
  return "Shader function '" + strFunction + "' is not in '" + InstallDir() + "Bin/libZTestShader.so' (" +
         InstallDir() + "Shaders/Hostile.sha)";
}

// A chain of nodes "L0" to "L<ctDepth>", each the only child of the one before, linked directly.
CModelInstance *Chain(INDEX ctDepth)
{
  CModelInstance *pmiRoot = CreateModelInstance("L0");
  CModelInstance *pmi = pmiRoot;
  for (INDEX i = 1; i <= ctDepth; i++) {
    CModelInstance *pmiChild = CreateModelInstance(CTString(0, "L%d", i));
    pmi->mi_aChildren.Add(pmiChild);
    pmi = pmiChild;
  }
  return pmiRoot;
}

// The same chain as a script, child i's header and opening brace on line i + 1.
std::string ChainScript(INDEX ctDepth)
{
  std::string str = "NAME \"L0\"; {\n";
  for (INDEX i = 1; i <= ctDepth; i++) {
    str += "PARENTBONE \"Bone\"; NAME \"L" + std::to_string(i) + "\"; {\n";
  }
  return str + std::string(ctDepth + 1, '}') + "\n";
}

// Parses the chain's script into a tree, writes it and reads it back: the first message, or the
// depth read back.
std::string ParseWriteRead(INDEX ctDepth)
{
  restest::WriteInstallFile("Models/Chain.smc", ChainScript(ctDepth));
  CModelInstance miParsed, miRead;
  std::string strError = Thrown([&] { ParseSmcFile_t(miParsed, CTString("Models/Chain.smc")); });
  if (strError == "") {
    CTMemoryStream strm;
    strError = Thrown([&] { WriteModelInstance_t(strm, miParsed); });
    strm.SetPos_t(0);
    if (strError == "") {
      strError = Thrown([&] { ReadModelInstance_t(strm, miRead); });
    }
  }
  const INDEX ctRead = miRead.GetChildDepth();
  miParsed.Clear();
  miRead.Clear();
  return strError != "" ? strError : "depth " + std::to_string(ctRead);
}

// What AddChild prints for a chain hung below one more root, and the root's depth after it.
std::string AddChain(INDEX ctDepth)
{
  CModelInstance *pmiRoot = CreateModelInstance("Root");
  CModelInstance *pmiChain = Chain(ctDepth);
  con_strCapture = "";
  pmiRoot->AddChild(pmiChain, -1);
  const std::string strResult = std::string(con_strCapture.str_String) + "depth " +
                                std::to_string(pmiRoot->GetChildDepth());
  if (pmiRoot->mi_aChildren.Count() == 0) {
    DeleteModelInstance(pmiChain);
  }
  DeleteModelInstance(pmiRoot);
  return strResult;
}

// A tree made past the limit by hand: its copy stops at the limit, and writing it fails.
std::string CopyAndWrite(INDEX ctDepth)
{
  CModelInstance *pmiDeep = Chain(ctDepth);
  CModelInstance miCopy;
  con_strCapture = "";
  miCopy.Copy(*pmiDeep);
  CTMemoryStream strm;
  const std::string strResult = std::string(con_strCapture.str_String) + "copy depth " +
                                std::to_string(miCopy.GetChildDepth()) + "\n" +
                                Thrown([&] { WriteModelInstance_t(strm, *pmiDeep); });
  miCopy.Clear();
  DeleteModelInstance(pmiDeep);
  return strResult;
}

// A run-length TGA of 16384 x 16384 x 32 bits in 23 bytes: five bytes after the header fill
// 128 pixels, where a quarter of a billion are asked for.
std::string HugeTGA(void)
{
  std::string str = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 32, 0x20};
  str += std::string("\xFF\x01\x02\x03\x04", 5);
  return str;
}

// A PCX of 16384 x 16384 in four planes in 130 bytes: one run of 63 bytes where 1 GiB is asked for.
std::string HugePCX(void)
{
  std::string str(128, '\0');
  str[0] = 10;
  str[1] = 5;
  str[2] = 1;
  str[3] = 8;
  str[8] = (char)0xFF;    // x max 16383
  str[9] = 0x3F;
  str[10] = (char)0xFF;   // y max 16383
  str[11] = 0x3F;
  str[65] = 4;            // planes
  str[67] = 0x40;         // 16384 bytes a line
  return str + std::string("\xFF\x00", 2);
}

// Loads a picture file; the message, and the seconds the quickest of three loads took (a busy
// machine may hold up any one of them).
std::string LoadPicture(const std::string &strBytes, void (CImageInfo::*pLoad_t)(const CTFileName &), double &dSeconds)
{
  restest::WriteInstallFile("Textures/Hostile.img", strBytes);
  std::string strError;
  dSeconds = 1e9;
  for (INDEX iTry = 0; iTry < 3; iTry++) {
    CImageInfo ii;
    const auto tmBefore = std::chrono::steady_clock::now();
    strError = Thrown([&] { (ii.*pLoad_t)(Fnm("Textures/Hostile.img")); });
    dSeconds = std::min(dSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - tmBefore).count());
  }
  return strError;
}

long MaxResidentKB(void)
{
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

TEST(HostileFiles, EachIsRefusedWithItsMessageQuicklyAndWithLittleMemory)
{
  restest::StartEngineParts();
  streamtest::CaptureConsole();
  ASSERT_NO_FATAL_FAILURE(InstallShaderLibrary());
  _ulMaxLenghtOfSavingFile = 1 << 20;
  const std::string strOver = "more than 64 levels of children";
  double dSeconds = 0.0;   // of the last picture loaded
  struct Row {
    const char *strCase;
    std::function<std::string(void)> fnResult;
    std::string strExpected;
  };
  const Row arows[] = {
    // a library's handle also finds its dependencies' functions: the C library's, the engine's
    {"shader naming abort", [] { return LoadShader("abort", "ZTS_LitDesc"); }, NotInLibrary("abort")},
    {"description naming exit", [] { return LoadShader("ZTS_Lit", "exit"); }, NotInLibrary("exit")},
    {"shader naming a control byte", [] { return LoadShader("abort\x01", "ZTS_LitDesc"); }, "CDynamicLoader::GetSymbol() "
     "'ShaderFunc' Error: " + InstallDir() + "Bin/libZTestShader.so: undefined symbol: abort\\x01 (" + InstallDir() +
     "Shaders/Hostile.sha)"},
    // the test library leaves the engine's functions to the program that loads it
    {"shader naming the engine", [] { return LoadShader("_Z8shaBeginR16CAnyProjection3DP7CShader", "ZTS_LitDesc"); },
     "CDynamicLoader::GetSymbol() 'ShaderFunc' Error: " + InstallDir() + "Bin/libZTestShader.so: undefined symbol: "
     "_Z8shaBeginR16CAnyProjection3DP7CShader (" + InstallDir() + "Shaders/Hostile.sha)"},
    {"the library's own shader", [] { return LoadShader("ZTS_Lit", "ZTS_LitDesc"); }, ""},
    // trees as deep as the readers take make a round trip; one level more is refused everywhere
    {"script of depth 64", [] { return ParseWriteRead(64); }, "depth 64"},
    {"script of depth 65", [] { return ParseWriteRead(65); },
     "File 'Models/Chain.smc'\n Model instance 'L65' has " + strOver + " (line 66)"},
    {"child of depth 63 added", [] { return AddChain(63); }, "depth 64"},
    {"child of depth 64 added", [] { return AddChain(64); },
     "Model instance 'L0' is not added: " + strOver + "\ndepth 0"},
    {"tree of depth 65 made by hand", [] { return CopyAndWrite(65); },
     "Children of model instance 'L64' are not copied: " + strOver + "\ncopy depth 64\n"
     "Model instance 'L64' has " + strOver},
    // a run-length stream fills at most 128 pixels (TGA) or 63 bytes (PCX) per byte
    {"TGA of 16384 x 16384 in 23 bytes", [&] { return LoadPicture(HugeTGA(), &CImageInfo::LoadTGA_t, dSeconds); },
     "Unsupported TGA format."},
    {"the same TGA of any format", [&] { return LoadPicture(HugeTGA(), &CImageInfo::LoadAnyGfxFormat_t, dSeconds); },
     "Unsupported TGA format."},
    {"PCX of 16384 x 16384 in 130 bytes", [&] { return LoadPicture(HugePCX(), &CImageInfo::LoadPCX_t, dSeconds); },
     "Unsupported PCX format."},
    {"the same PCX of any format", [&] { return LoadPicture(HugePCX(), &CImageInfo::LoadAnyGfxFormat_t, dSeconds); },
     "Unsupported PCX format."},
  };
  for (const Row &r : arows) {
    const long slKBBefore = MaxResidentKB();
    dSeconds = 0.0;
    EXPECT_EQ(r.fnResult(), r.strExpected) << r.strCase;
    EXPECT_LT(MaxResidentKB() - slKBBefore, 50 * 1024) << r.strCase;
    // the pictures' loaders refuse at once, where they took seconds filling a gigabyte
    EXPECT_LT(dSeconds, 0.05) << r.strCase;
  }
}

}  // namespace

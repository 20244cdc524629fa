// Shaders: definition files loading the test shader library from the installation, their
// failures and lifetime; the sha* interface's state, resets and drawing on the recording fake;
// lighting with and without overbrightening; the fog and haze pass; and the test library's
// lit shader drawing a textured surface.

#include "GLTestSupport.h"
#include "TestFont.h"

#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/ShaderInterface_internal.h>
#include <Engine/Math/Projection.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using gltest::_fgl;
using restest::WriteInstallFile;
using streamtest::Fnm;
using streamtest::Thrown;

namespace {

// The cases drive the shader code from two ends. The ShaderFile tests write a definition to disk,
// load it into a CShader and use dlopen to see whether the library it names is open. The
// ShaderInterface tests load a small triangle into the global state behind the sha* calls, then
// compare the recorded GL calls and the computed colours with worked values. That state is shared
// by the whole process, so the interface fixture cleans it before and after each test. A draw
// through a shader runs from shaBegin, through the setters, to shaEnd, which calls the shader
// function and then resets the surface.
const std::string _strLitDefinition = "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n";

// The test library in the installation's Bin/, as the game's libraries lie.
const std::string &LibraryPath(void)
{
  // The lib prefix and .so ending are what the loader makes of the definition's
  // Bin\ZTestShader.dll, so this path has to follow that mapping.
  static const std::string strPath = streamtest::InstallDir() + "Bin/libZTestShader.so";
  static bool bCopied = false;
  if (!bCopied) {
    streamtest::MakeDirs(streamtest::InstallDir() + "Bin");
    const std::string strCommand = "cp '" ZE_TEST_BINARY_DIR "/Bin/libZTestShader.so' '" + strPath + "'";
    // The flag is set only when cp succeeds, so a failed copy is tried again at the next call
    // instead of being remembered as done.
    bCopied = system(strCommand.c_str()) == 0;
  }
  return strPath;
}

// Whether the process has the library open, without opening it.
bool IsLoaded(const std::string &strPath)
{
  // RTLD_NOLOAD gives a handle only when the library is already resident, but that handle still
  // adds a reference. The dlclose below gives it back; without it, asking the question would keep
  // the library open and the checks after Clear would fail.
  void *pvHandle = dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (pvHandle != NULL) {
    dlclose(pvHandle);
  }
  return pvHandle != NULL;
}

// Loads a definition written to Shaders/Test.sha; the message thrown, "" when it loads.
std::string Load(CShader &sh, const std::string &strDefinition)
{
  // Called for its side effect: the library must lie in Bin/ before the definition naming it is
  // loaded.
  LibraryPath();
  WriteInstallFile("Shaders/Test.sha", strDefinition);
  return Thrown([&] { sh.Load_t(Fnm("Shaders/Test.sha")); });
}

std::vector<std::string> Names(const CStaticArray<CTString> &astr)
{
  std::vector<std::string> astrNames;
  for (INDEX i = 0; i < astr.Count(); i++) {
    astrNames.push_back(astr[i].str_String);
  }
  return astrNames;
}

// A loaded shader marks itself changed at the timer's tick: a timer that stands still, whatever
// tests ran before in the process.
class ShaderFile : public ::testing::Test {
protected:
  void SetUp(void) override
  {
    // A timer left by an earlier test is kept, and one is made only when the process has none yet.
    if (_pTimer == NULL) {
      new CTimer(CTimerCounter{&restest::FrozenCounter, 1000000});
    }
  }
};

TEST_F(ShaderFile, ADefinitionOpensItsLibraryFromDiskAndFindsBothFunctions)
{
  // The two functions have different numbers of textures, coordinates, colours and floats, so the
  // counts below show that the description belongs to the name asked for and not just to the same
  // library.
  for (const char *strFunction : {"ZTS_Lit", "ZTS_Many"}) {
    SCOPED_TRACE(strFunction);
    CShader sh;
    ASSERT_EQ(Load(sh, std::string("Package: TFNM Bin\\ZTestShader.dll\nName: ") + strFunction + "\nInfo: " +
                         strFunction + "Desc\n"), "");
    EXPECT_NE(sh.shd_pShaderFunc, nullptr);
    // An assertion and not an expectation, because the pointer is called a few lines below.
    ASSERT_NE(sh.shd_pGetDesc, nullptr);
    EXPECT_TRUE(IsLoaded(LibraryPath()));
    ShaderDesc sd;
    sh.shd_pGetDesc(sd);
    const bool bLit = std::string(strFunction) == "ZTS_Lit";
    EXPECT_EQ(sd.sd_astrTextureNames.Count(), bLit ? 1 : 3);
    EXPECT_EQ(sd.sd_astrTexCoordNames.Count(), bLit ? 1 : 2);
    EXPECT_EQ(sd.sd_astrColorNames.Count(), bLit ? 1 : 2);
    EXPECT_EQ(sd.sd_astrFloatNames.Count(), bLit ? 0 : 5);
    EXPECT_EQ(sd.sd_astrFlagNames.Count(), 0);
    if (bLit) {
      EXPECT_EQ(Names(sd.sd_astrTextureNames), std::vector<std::string>{"Diffuse"});
      EXPECT_EQ(Names(sd.sd_astrTexCoordNames), std::vector<std::string>{"UV"});
      EXPECT_EQ(Names(sd.sd_astrColorNames), std::vector<std::string>{"Color"});
      EXPECT_NE(std::string(sd.sd_strShaderInfo.str_String), "");
    }
  }
  // A description no shader has filled in has an empty info text, so the text found for ZTS_Lit
  // above came from the library.
  EXPECT_EQ(std::string(ShaderDesc().sd_strShaderInfo.str_String), "");
}

TEST_F(ShaderFile, FailuresNameWhatIsMissingAndRefusedLibrariesAreNeverOpened)
{
  // The expected message holds this path twice: once from the engine's own wording and once at the
  // start of the system loader's error text.
  const std::string strMissing = streamtest::InstallDir() + "Bin/libMissing.so";
  // bOpens tells whether the loader gets as far as trying to open a file. It is false where
  // parsing stops at a missing keyword and where the path leads outside the library directories,
  // even by way of Bin\.. in its middle.
  struct Case { std::string strDefinition, strBeginning; bool bOpens; } acases[] = {
    {"Package: TFNM Bin\\Missing.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",
     "Error loading '" + strMissing + "' library: " + strMissing, true},
    {"Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Nothing\nInfo: ZTS_LitDesc\n",
     "CDynamicLoader::GetSymbol() 'ShaderFunc' Error: ", true},
    {"Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_NoDesc\n",
     "CDynamicLoader::GetSymbol() 'ShaderDesc' Error: ", true},
    {"Package: TFNM Bin\\ZTestShader.dll\nShader: ZTS_Lit\nInfo: ZTS_LitDesc\n", "Expected keyword Name:  not found", false},
    {"Package: TFNM /usr/lib/x86_64-linux-gnu/libz.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",
     "Error loading '/usr/lib/x86_64-linux-gnu/libz.so' library: the library lies outside the game's library directories", false},
    {"Package: TFNM ..\\..\\Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",
     "Error loading '../../Bin/libZTestShader.so' library: the library lies outside", false},
    {"Package: TFNM Bin\\..\\..\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",
     "Error loading 'Bin/../../libZTestShader.so' library: the library lies outside", false},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strDefinition);
    // The captured console text is emptied for each case, or the loader's trace from an earlier
    // case would be found again in one that must print none.
    con_strCapture = "";
    CShader sh;
    const std::string strError = Load(sh, c.strDefinition);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the expected text.
    EXPECT_EQ(strError.rfind(c.strBeginning, 0), 0u) << strError;
    // the loader's errors carry the definition's name, as the stream adds it
    if (c.bOpens) {
      EXPECT_NE(strError.find("Shaders/Test.sha)"), std::string::npos) << strError;
    }
    // The loader's name in the console is the sign that an open was tried, so a refused path must
    // leave no trace there, besides giving the right message.
    EXPECT_EQ(std::string(con_strCapture.str_String).find("CUnixDynamicLoader") != std::string::npos, c.bOpens)
        << con_strCapture.str_String;
  }
  // a message with a long path is cut at 255 characters
  CShader shLong;
  // The file name alone is longer than the limit, so the cut falls inside the path. The check
  // below therefore compares only the beginning, up to the first 100 letters of the name.
  const std::string strLong(300, 'a');
  const std::string strError = Load(shLong, "Package: TFNM Bin\\" + strLong + ".dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n");
  EXPECT_EQ(strError.size(), 255u);
  EXPECT_EQ(strError.rfind("Error loading '" + streamtest::InstallDir() + "Bin/lib" + strLong.substr(0, 100), 0), 0u);

  // the description is missing although the shader function was found, and the library
  // stays open until the shader is cleared
  CShader sh;
  // The message is ignored here, as the table above has already checked it; this part looks at
  // what the failed load leaves in the object.
  Load(sh, "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_NoDesc\n");
  EXPECT_NE(sh.shd_pShaderFunc, nullptr);
  EXPECT_EQ(sh.shd_pGetDesc, nullptr);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
  sh.Clear();
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

TEST_F(ShaderFile, LibrariesAreLooseFilesNeverArchiveEntries)
{
  restest::StartEngineParts();
  const std::string strZip = streamtest::InstallDir() + "Shaders.gro";
  // One entry has no loose counterpart and the other shares its name with the loose library.
  // Neither holds a real library, so a loader that took its bytes from the archive could not
  // succeed.
  streamtest::RunPython("import zipfile\n"
                        "with zipfile.ZipFile('Shaders.gro', 'w') as z:\n"
                        "    z.writestr('Bin/libArchivedShader.so', b'not a library')\n"
                        "    z.writestr('Bin/libZTestShader.so', b'not a library')\n");
  UNZIPAddArchive(CTString(strZip.c_str()));
  UNZIPReadDirectoriesReverse_t();
  // Makes sure the archive really offers the entry; otherwise the failure below would also appear
  // with an archive that was never read.
  ASSERT_TRUE(UNZIPFileExists(Fnm("Bin/libArchivedShader.so")));

  // a library only inside an archive is looked for on disk, where it is not
  const std::string strMissing = streamtest::InstallDir() + "Bin/libArchivedShader.so";
  CShader sh;
  EXPECT_EQ(Load(sh, "Package: TFNM Bin\\ArchivedShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n")
              .rfind("Error loading '" + strMissing + "' library: " + strMissing, 0), 0u);

  // the loose library loads even where archives come first and one holds its name
  fil_bPreferZips = 1;
  CShader shLoose;
  EXPECT_EQ(Load(shLoose, _strLitDefinition), "");
  // The setting is global, so it is put back straight after the load. The check above is an
  // expectation, which lets the test go on to this line even when it fails.
  fil_bPreferZips = 0;
  EXPECT_NE(shLoose.shd_pShaderFunc, nullptr);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
}

TEST_F(ShaderFile, TheLibraryClosesOnceWithItsLastShaderAndNothingIsWritten)
{
  restest::StartEngineParts();
  {
    CShader sh;
    ASSERT_EQ(Load(sh, _strLitDefinition), "");
    EXPECT_EQ(sh.GetUsedMemory(), (INDEX)sizeof(CShader));
    CTMemoryStream strm;
    sh.Write_t(&strm);
    EXPECT_EQ(streamtest::MemoryStreamData(strm), "");
    sh.Clear();
    EXPECT_EQ(sh.shd_pShaderFunc, nullptr);
    EXPECT_FALSE(IsLoaded(LibraryPath()));
  }   // the destructor after Clear closes nothing more

  WriteInstallFile("Shaders/ZTest.sha", _strLitDefinition);
  CShader *psh = _pShaderStock->Obtain_t(Fnm("Shaders/ZTest.sha"));
  EXPECT_EQ(_pShaderStock->Obtain_t(Fnm("Shaders/ZTest.sha")), psh);
  // Both calls gave the same object, and each counts as a use, so two releases are needed: the
  // library must outlive the first and close with the second.
  EXPECT_EQ(psh->GetUsedCount(), 2);
  _pShaderStock->Release(psh);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
  _pShaderStock->Release(psh);
  EXPECT_EQ(_pShaderStock->GetTotalCount(), 0);
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

// The interface on the fake device: a triangle of three vertices with normals and coordinates.
class ShaderInterface : public gltest::FakeGLTest {
protected:
  // The positions differ in x and y only, and the normals below all point along +z, the direction
  // LoadSurface gives the light. Every vertex is thus fully lit until a test changes a normal.
  GFXVertex4 m_avtx[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}};
  GFXNormal4 m_anor[3] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  INDEX m_aiIndices[3] = {0, 1, 2};
  GFXTexCoord m_atex0[3] = {{0, 0}, {1, 0}, {0, 1}};
  GFXTexCoord m_atex1[3] = {{0, 0}, {2, 0}, {0, 2}};
  // The two maps differ in address and content, so a recorded coordinate pointer tells which one
  // was chosen.
  GFXTexCoord *m_apUVMaps[2] = {m_atex0, m_atex1};
  COLOR m_acol[2] = {0xFFFFFFFF, 0x80402010};
  COLOR m_colModel = 0xFFFFFFFF;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    shaClean();
  }
  void TearDown() override
  {
    // The tests change the texture unit count and the overbright setting, both global, so they are
    // put back to one unit and allowed before the base fixture is taken down.
    shaClean();
    _pGfx->gl_ctTextureUnits = 1;
    mdl_bAllowOverbright = 1;
    gltest::FakeGLTest::TearDown();
  }
  // The surface as the skeletal renderer loads it.
  void LoadSurface(ULONG ulFlags = 0)
  {
    // The interface keeps the addresses and does not copy these arrays: recorded draws are checked
    // against the same pointers, and a normal changed after this call still affects the lighting.
    // The arrays must live until the draw.
    shaSetVertexArray(m_avtx, 3);
    shaSetNormalArray(m_anor);
    shaSetIndices(m_aiIndices, 3);
    shaSetFlags(ulFlags);
    shaSetUVMapsArray(m_apUVMaps, 2);
    shaSetColorArray(m_acol, 2);
    shaSetModelColor(m_colModel);
    shaSetLightColor(0x000000FF, 0xFFFFFFFF);
    shaSetLightDirection(FLOAT3D(0, 0, 1));
  }
  // Two units are enough to switch overbrightening on only while mdl_bAllowOverbright is 1, the
  // value TearDown restores.
  static void Overbright(bool bOn) { _pGfx->gl_ctTextureUnits = bOn ? 2 : 1; }
  // Whether the calls hold these in this order, each with its arguments beginning so.
  static bool InOrder(const std::vector<std::pair<std::string, std::vector<double>>> &acalls)
  {
    // The expected calls must appear as a subsequence: other calls may lie between them, and each
    // match moves on to the next expected entry. An entry may list fewer arguments than the call
    // has, and an empty list fits any, but it must not list more, because std::equal reads as many
    // from the call as the entry holds.
    size_t iNext = 0;
    for (const gltest::GLCall &call : _fgl.calls) {
      if (iNext < acalls.size() && call.strName == acalls[iNext].first &&
          std::equal(acalls[iNext].second.begin(), acalls[iNext].second.end(), call.adArgs.begin())) {
        iNext++;
      }
    }
    return iNext == acalls.size();
  }
  static std::vector<double> Bytes(COLOR col)
  {
    // Splits the colour from the top byte down, in the order glColor4ubv receives it: 0x80402010
    // gives 128, 64, 32, 16.
    return {double(col >> 24), double(col >> 16 & 0xFF), double(col >> 8 & 0xFF), double(col & 0xFF)};
  }
};

TEST_F(ShaderInterface, AResetEmptiesTheSurfaceButKeepsTheModelColourAndCullsBackFaces)
{
  for (bool bEnd : {true, false}) {
    SCOPED_TRACE(bEnd ? "end" : "clean");
    CShader sh;
    // Static because the shader function is a plain pointer, and a lambda that converts to one
    // cannot capture a local. It is set to zero on its own line since the initialisation would
    // happen only in the first pass.
    static int ctCalls;
    ctCalls = 0;
    // Counts a call only if the surface is still loaded at that moment, which proves that shaEnd
    // runs the shader before it resets.
    sh.shd_pShaderFunc = [] { ctCalls += shaGetVertexCount() == 3; };
    CAnyProjection3D apr;
    shaBegin(apr, &sh);
    LoadSurface(0x06);
    m_colModel = 0x11223344;
    shaSetModelColor(m_colModel);
    // Both values are the opposite of what the reset must leave, so the checks below cannot pass
    // on leftovers.
    gfxFrontFace(GFX_FACE_CW);
    gfxCullFace(GFX_FACE_NONE);
    // shaEnd runs the shader and then resets; shaClean resets without running it, hence the
    // expected counts of 1 and 0.
    bEnd ? shaEnd() : shaClean();
    EXPECT_EQ(ctCalls, bEnd ? 1 : 0);
    // A reset surface has counts of -1, not 0, which tells "nothing set" from an empty array.
    EXPECT_EQ(shaGetVertexCount(), -1);
    EXPECT_EQ(shaGetIndexCount(), -1);
    EXPECT_EQ(shaGetFlags(), 0u);
    EXPECT_EQ(shaGetProjection(), nullptr);
    EXPECT_EQ(shaGetUVMap(0), nullptr);
    EXPECT_EQ(shaGetModelColor(), 0x11223344u);
    EXPECT_EQ(GFX_bFrontFace, TRUE);
    EXPECT_EQ(GFX_eCullFace, GFX_FACE_BACK);
    // scratch asked for now, with no vertices, holds no entries
    shaGetNewColorArray();
    shaGetNewTexCoordArray();
    shaGetNewVertexArray();
    EXPECT_EQ(ShaderState::_acolVtxModifyColors.Count(), 0);
    EXPECT_EQ(ShaderState::_uvUVMapForModify.Count(), 0);
    EXPECT_EQ(ShaderState::_vModifyVertices.Count(), 0);
  }
}

TEST_F(ShaderInterface, OutOfRangeIndicesGiveWhiteKeepTheMapOrTurnTexturingOff)
{
  LoadSurface();
  shaSetColor(1);
  EXPECT_EQ(shaGetCurrentColor(), 0x80402010u);
  shaSetColor(2);   // the count
  EXPECT_EQ(shaGetCurrentColor(), 0xFFFFFFFFu);
  EXPECT_EQ(_fgl.calls.back().adArgs, Bytes(0xFFFFFFFF));
  // With no colours at all even index 0 is out of range, and the answer is white again.
  shaSetColorArray(NULL, -1);
  shaSetColor(0);
  EXPECT_EQ(shaGetCurrentColor(), 0xFFFFFFFFu);

  shaSetUVMap(1);
  // Neither the count nor a negative index replaces the choice of map 1 made above, as the pointer
  // in the draw shows.
  shaSetUVMap(2);
  shaSetUVMap(-1);
  _fgl.calls.clear();
  shaRender();
  EXPECT_EQ(_fgl.Count("glTexCoordPointer", {2, GL_FLOAT, sizeof(GFXTexCoord), gltest::Arg(m_atex1)}), 1);
  EXPECT_EQ(shaGetUVMap(2), nullptr);

  // a texture binds the frame its object shows; no texture, an object without data, or one
  // out of range, none
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  fonttest::WriteTexture(Fnm("Textures/Shaded.tex"), 4, 4, [](INDEX, INDEX) { return 0xFF0000FFu; });
  CTextureObject to, toEmpty;
  to.SetData_t(Fnm("Textures/Shaded.tex"));
  CTextureObject *apto[3] = {&to, NULL, &toEmpty};
  shaSetTextureArray(apto, 3);
  // The valid index comes first, so the next one has to turn off texturing that is really on.
  // Index 1 is a null entry, 2 an object without data and 3 is past the end.
  for (INDEX iTexture : {0, -1, 1, 2, 3}) {
    SCOPED_TRACE(iTexture);
    _fgl.calls.clear();
    shaSetTexture(iTexture);
    EXPECT_EQ(GFX_abTexture[0], iTexture == 0);
    EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)to.GetData()->td_ulName}), iTexture == 0 ? 1 : 0);
  }
  // The array of objects is local to this test, so the interface is made to drop its pointer
  // before the array goes out of scope.
  shaSetTextureArray(NULL, -1);
}

TEST_F(ShaderInterface, MirrorsTurnTheFrontFaceAndSettersStoreWhatShadersReadBack)
{
  CAnyProjection3D apr;
  apr = CPerspectiveProjection3D();
  for (BOOL bMirror : {TRUE, FALSE}) {
    // A mirror reverses the winding of the triangles on screen, so the front face must be turned
    // for back-face culling to go on removing the same sides.
    apr->pr_bMirror = bMirror;
    shaBegin(apr, NULL);
    shaCullFace(GFX_FACE_BACK);
    EXPECT_EQ(GFX_bFrontFace, !bMirror);
  }
  // Clears the projection too, so the face set next is judged without any mirror.
  shaClean();
  shaCullFace(GFX_FACE_FRONT);
  EXPECT_EQ(GFX_bFrontFace, TRUE);
  EXPECT_EQ(GFX_eCullFace, GFX_FACE_FRONT);

  LoadSurface();
  shaSetLightColor(0x11223344, 0xAABBCCDD);
  // The stored colour has its bytes in red, green, blue, alpha order whatever the machine's byte
  // order, so it is compared as bytes and not as a number.
  EXPECT_EQ(memcmp(&shaGetAmbientColor(), "\x11\x22\x33\x44", 4), 0);
  EXPECT_EQ(memcmp(&shaGetLightColor(), "\xAA\xBB\xCC\xDD", 4), 0);
  Matrix12 mView = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  shaSetObjToViewMatrix(mView);
  EXPECT_EQ(shaGetObjToViewMatrix(), &mView);
  FLOAT afFloats[2] = {0.5f, 2.0f};
  shaSetFloatArray(afFloats, 2);
  EXPECT_EQ(shaGetFloat(1), 2.0f);

  GFXColor *pcol = shaGetNewColorArray();
  EXPECT_EQ(shaGetNewColorArray(), pcol);
  GFXTexCoord *ptex = shaGetNewTexCoordArray();
  EXPECT_EQ(shaGetNewTexCoordArray(), ptex);
  // the storage grows with the vertices and keeps what it held
  pcol[2] = GFXColor{1, 2, 3, 4};
  std::vector<GFXVertex4> avtxMany(300);
  // From here the old pointer may be stale, since growing can move the storage. The kept entry is
  // read through the pointer the next call returns, and writing entry 299 uses the last of the
  // 300.
  shaSetVertexArray(avtxMany.data(), 300);
  GFXColor *pcolMany = shaGetNewColorArray();
  EXPECT_EQ(memcmp(&pcolMany[2], "\x01\x02\x03\x04", 4), 0);
  pcolMany[299] = GFXColor{};
  EXPECT_NE(shaGetNewVertexArray(), nullptr);
}

TEST_F(ShaderInterface, RenderSetsOnlyWhatIsSetAndDrawsBetweenTheLocks)
{
  // The lock and unlock calls are expected only with this extension flag set.
  _pGfx->gl_ulFlags |= GLF_EXT_COMPILEDVERTEXARRAYS;
  LoadSurface();
  shaRender();
  // LoadSurface hands over the maps and colours but selects none of them, so the first draw sends
  // neither coordinates nor vertex colours.
  EXPECT_EQ(_fgl.Count("glTexCoordPointer"), 0);
  EXPECT_EQ(_fgl.Count("glColorPointer"), 0);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, gltest::Arg(m_aiIndices)}), 1);

  GFXColor acol[3] = {};
  shaSetUVMap(0);
  shaSetVertexColors(acol);
  _fgl.calls.clear();
  shaRender();
  // The vertex pointer is set before the lock, which covers vertices 0 to 2; coordinates and
  // colours follow it, and the unlock comes only after the draw.
  EXPECT_TRUE(InOrder({{"glVertexPointer", {3, GL_FLOAT, sizeof(GFXVertex4), gltest::Arg(m_avtx)}},
                       {"glLockArraysEXT", {0, 3}},
                       {"glTexCoordPointer", {2, GL_FLOAT, sizeof(GFXTexCoord), gltest::Arg(m_atex0)}},
                       {"glColorPointer", {4, GL_UNSIGNED_BYTE, sizeof(GFXColor), gltest::Arg(acol)}},
                       {"glDrawElements", {GL_TRIANGLES, 3}},
                       {"glUnlockArraysEXT", {}}}));
}

TEST_F(ShaderInterface, OverbrighteningNeedsTheSettingAndASecondTextureUnit)
{
  struct Case { INDEX iAllow, ctUnits; BOOL bEnabled; } acases[] = {{1, 2, TRUE}, {0, 2, FALSE}, {1, 1, FALSE}};
  for (const Case &c : acases) {
    mdl_bAllowOverbright = c.iAllow;
    _pGfx->gl_ctTextureUnits = c.ctUnits;
    EXPECT_EQ(shaOverBrightningEnabled(), c.bEnabled) << c.iAllow << " " << c.ctUnits;
  }
}

TEST_F(ShaderInterface, VerticesAreLitFromAmbientLightAndTheirNormals)
{
  const FLOAT fNaN = std::nanf("");
  // Overbrightening changes the scale of both terms. An ambient red of 200 is held at 127 with it,
  // while 100 and 50 stay as they are; without it all three double to 400, 200 and 100. The result
  // is cut at 255: 400 x 254 / 256 is 396 and becomes 255. A normal facing away from the light, or
  // one that is not a number, adds no light.
  struct Case {
    const char *strName;
    bool bOverbright;
    COLOR colAmbient, colLight, colModel;
    FLOAT3D vNormal;
    std::vector<int> aiExpected;   // r, g, b, a
  } acases[] = {
    // ambient terms (127, 100, 50) and (400, 200, 100), times 254/256
    {"overbright ambient", true, 0xC86432FF, 0xFFFFFFFF, 0xFFFFFFFF, FLOAT3D(0, 0, -1), {126, 99, 49, 254}},
    {"ambient", false, 0xC86432FF, 0xFFFFFFFF, 0xFFFFFFFF, FLOAT3D(0, 0, -1), {255, 198, 99, 254}},
    {"not a number", false, 0xC86432FF, 0xFFFFFFFF, 0xFFFFFFFF, FLOAT3D(fNaN, 0, 0), {255, 198, 99, 254}},
    // 255 x 100 shifted by 8 or 7: 99 or 199, times 254/256
    {"overbright light", true, 0x000000FF, 0x646464FF, 0xFFFFFFFF, FLOAT3D(0, 0, 1), {98, 98, 98, 254}},
    {"light", false, 0x000000FF, 0x646464FF, 0xFFFFFFFF, FLOAT3D(0, 0, 1), {197, 197, 197, 254}},
    // (0 + 508) x 254 / 256 = 504
    {"white", false, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, FLOAT3D(0, 0, 1), {255, 255, 255, 254}},
    // shade 127 (0.5 x 255 truncated): 127 x 255 >> 7 = 253, x 254 / 256 = 251
    {"half", false, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, FLOAT3D(0, 0, 0.5f), {251, 251, 251, 254}},
    // a model colour scales each channel: (255, 128, 0) with a white constant gives (254, 127, 0)
    {"model colour", false, 0xC86432FF, 0x000000FF, 0xFF800080, FLOAT3D(0, 0, -1), {255, 99, 0, 127}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    Overbright(c.bOverbright);
    m_colModel = c.colModel;
    LoadSurface();
    // Replaces the black ambient and white light LoadSurface has just set, so it has to come after
    // that call.
    shaSetLightColor(c.colAmbient, c.colLight);
    for (GFXNormal4 &nor : m_anor) {
      nor = GFXNormal4{c.vNormal(1), c.vNormal(2), c.vNormal(3), 0};
    }
    // The white constant times a white model colour gives 254 per channel (255 x 255 >> 8), the
    // source of the factor 254/256 and of the alpha 254. A model alpha of 0x80 gives 255 x 128 >>
    // 8 = 127 in the last case.
    shaSetColor(0);
    shaCalculateLight();
    const GFXColor *pcol = shaGetColorArray();
    ASSERT_NE(pcol, nullptr);
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_EQ((std::vector<int>{pcol[i].r, pcol[i].g, pcol[i].b, pcol[i].a}), c.aiExpected) << "vertex " << i;
    }
    // the next draw takes them
    _fgl.calls.clear();
    shaRender();
    EXPECT_EQ(_fgl.Count("glColorPointer", {4, GL_UNSIGNED_BYTE, sizeof(GFXColor), gltest::Arg(pcol)}), 1);
  }
}

TEST_F(ShaderInterface, FullbrightSurfacesTakeOneColourAndTheSpecularFormShadesTheAlpha)
{
  for (bool bOverbright : {false, true}) {
    SCOPED_TRACE(bOverbright);
    Overbright(bOverbright);
    LoadSurface(SHA_FULLBRIGHT);
    GFXColor acolBefore[3] = {};
    // These colours are a marker: a fullbright surface must leave them in place, so the draw at
    // the end still points to them and not to newly lit ones.
    shaSetVertexColors(acolBefore);
    shaSetColor(0);
    _fgl.calls.clear();
    shaCalculateLight();
    EXPECT_EQ(_fgl.Count("glColor4ubv"), 1);
    // The colour channels are 126 with overbrightening and 254 without, while the alpha stays at
    // 254 in both.
    EXPECT_EQ(_fgl.Count("glColor4ubv", Bytes(bOverbright ? 0x7E7E7EFE : 0xFEFEFEFE)), 1);
    _fgl.calls.clear();
    shaRender();
    EXPECT_EQ(_fgl.Count("glColorPointer", {4, GL_UNSIGNED_BYTE, sizeof(GFXColor), gltest::Arg(acolBefore)}), 1);
  }
  // the specular form lights fullbright surfaces too, with each vertex's shade as its alpha
  Overbright(false);
  m_anor[1] = GFXNormal4{0, 0, 0.5f, 0};
  m_anor[2] = GFXNormal4{0, 0, -1, 0};
  LoadSurface(SHA_FULLBRIGHT);
  shaSetColor(0);
  // The normals' z of 1, 0.5 and -1 give shades 255, 127 (127.5 truncated) and 0, which become the
  // alphas. The red of 251 is the value the "half" case above works out, so the colour is lit as
  // usual despite the fullbright flag.
  shaCalculateLightForSpecular();
  const GFXColor *pcol = shaGetColorArray();
  EXPECT_EQ(pcol[0].a, 255);
  EXPECT_EQ(pcol[1].a, 127);
  EXPECT_EQ(pcol[2].a, 0);
  EXPECT_EQ(pcol[1].r, 251);
}

TEST_F(ShaderInterface, TheFogPassDrawsTheFogAndHazeTablesOverTheSurface)
{
  CFogParameters fp = {FLOAT3D(0, 1, 0), -10, -5, 5, 10, 100, 32, 16, 0x40608090, AT_EXP, 0.1f, FG_CONSTANT, 0.1f};
  FLOATmatrix3D m;
  StartFog(fp, FLOAT3D(0, 0, 0), m.Identity());
  CHazeParameters hp = {0, 100, 1000, 32, 0xFFFFFFFF, AT_EXP, 0.1f};
  StartHaze(hp, FLOAT3D(0, 0, 0), m);
  GFXTexCoord atexFog[3] = {}, atexHaze[3] = {};
  GFXColor acolHaze[3] = {};

  // a fullbright surface has none; a surface in neither has none
  for (ULONG ulFlags : {(ULONG)SHA_FULLBRIGHT, (ULONG)0}) {
    // The first pass sets both maps, so without this reset the second would not be a surface in
    // neither fog nor haze.
    shaClean();
    LoadSurface(ulFlags);
    if (ulFlags != 0) {
      shaSetFogUVMap(atexFog);
      shaSetHazeUVMap(atexHaze);
    }
    _fgl.calls.clear();
    shaModifyColorForFog();
    shaDoFogPass();
    EXPECT_EQ(_fgl.Count("glDrawElements"), 0);
    // Not even a state change may be recorded, so the pass has to decide that there is nothing to
    // do before it touches the device.
    EXPECT_TRUE(_fgl.calls.empty());
  }

  LoadSurface();
  shaSetFogUVMap(atexFog);
  // Starts from blending off and factors of one and zero, so the pass has to set both the blend
  // function and the switch itself for the calls below to appear.
  gfxDisableBlend();
  gfxBlendFunc(GFX_ONE, GFX_ZERO);
  _fgl.calls.clear();
  shaDoFogPass();
  EXPECT_TRUE(InOrder({{"glBindTexture", {GL_TEXTURE_2D, (double)_fog_ulTexture}},
                       {"glTexCoordPointer", {2, GL_FLOAT, sizeof(GFXTexCoord), gltest::Arg(atexFog)}},
                       {"glColor4ubv", Bytes(0x40608090)},
                       {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                       {"glEnable", {GL_BLEND}},
                       {"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, gltest::Arg(m_aiIndices)}}}));
  EXPECT_EQ(_fgl.Count("glDrawElements"), 1);
  EXPECT_EQ(_fog_tpLocal.tp_eWrapU, GFX_WRAP_CLAMP);
  EXPECT_EQ(_fog_tpLocal.tp_eWrapV, GFX_WRAP_CLAMP);

  // Drops the fog map, so the single draw counted below can only be the haze.
  shaClean();
  LoadSurface();
  shaSetHazeUVMap(atexHaze);
  shaSetHazeColorArray(acolHaze);
  gfxDisableBlend();
  _fgl.calls.clear();
  shaDoFogPass();
  // Unlike fog, which uses one constant colour for the whole surface, haze takes a colour per
  // vertex, so a colour pointer is expected here.
  EXPECT_TRUE(InOrder({{"glBindTexture", {GL_TEXTURE_2D, (double)_haze_ulTexture}},
                       {"glTexCoordPointer", {2, GL_FLOAT, sizeof(GFXTexCoord), gltest::Arg(atexHaze)}},
                       {"glEnable", {GL_BLEND}},
                       {"glColorPointer", {4, GL_UNSIGNED_BYTE, sizeof(GFXColor), gltest::Arg(acolHaze)}},
                       {"glDrawElements", {GL_TRIANGLES, 3}}}));
  EXPECT_EQ(_fgl.Count("glDrawElements"), 1);
  // Fog and haze are global and would otherwise stay started for the tests that follow.
  StopFog();
  StopHaze();
}

TEST_F(ShaderInterface, TheTestLibrarysLitShaderDrawsOneTexturedLitSurface)
{
  CShader sh;
  ASSERT_EQ(Load(sh, _strLitDefinition), "");
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  fonttest::WriteTexture(Fnm("Textures/Lit.tex"), 4, 4, [](INDEX, INDEX) { return 0xFF00FF00u; });
  CTextureObject to;
  to.SetData_t(Fnm("Textures/Lit.tex"));
  CTextureObject *pto = &to;

  CAnyProjection3D apr;
  // The shader is attached first, the surface is described next, and nothing is drawn until shaEnd
  // calls the shader function.
  shaBegin(apr, &sh);
  LoadSurface();
  shaSetLightColor(0x202020FF, 0x404040FF);
  shaSetTextureArray(&pto, 1);
  shaEnd();

  EXPECT_TRUE(InOrder({{"glBindTexture", {GL_TEXTURE_2D, (double)to.GetData()->td_ulName}},
                       {"glTexCoordPointer", {2, GL_FLOAT, sizeof(GFXTexCoord), gltest::Arg(m_atex0)}},
                       {"glDrawElements", {GL_TRIANGLES, 3}}}));
  EXPECT_EQ(_fgl.Count("glDrawElements"), 1);
  // lit: (64 + (255 x 64 >> 7)) x 254 / 256 = 189 in every channel, alpha 254
  const GFXColor *pcol = shaGetColorArray();
  // The lit colours can still be read after shaEnd has reset the surface, and they lie at the
  // address the draw was given.
  EXPECT_EQ(_fgl.Count("glColorPointer", {4, GL_UNSIGNED_BYTE, sizeof(GFXColor), gltest::Arg(pcol)}), 1);
  // The ambient 0x20 is 32, doubled to 64 without overbrightening; the light adds 127, and 191 x
  // 254 / 256 is 189, or 0xBD.
  EXPECT_EQ(memcmp(pcol, "\xBD\xBD\xBD\xFE", 4), 0);
  EXPECT_EQ(GFX_bBlending, FALSE);
  EXPECT_EQ(GFX_bDepthTest, TRUE);
  EXPECT_EQ(GFX_bDepthWrite, TRUE);
  EXPECT_EQ(shaGetVertexCount(), -1);
}

} // namespace

// The assets step: the generator, run as the build runs it, writes one placeholder of each kind
// into the test's installation; each reads back with the engine's own reader with the
// properties the game relies on, and the archive holds every file once.

#include "../../Engine/Base/ResourceTestSupport.h"

#include <Manifest.h>
#include <Placeholders.h>

#include <Engine/Base/Anim.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelVertices.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Sound/PCMWaveInput.h>

#include "DataGenTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace datagen;

namespace {

using datagentest::Ran;
using datagentest::RunCommand;

// The generator's assets step on a manifest of these lines, into the directory and archive.
Ran GenerateAssets(const std::vector<ManifestEntry> &ame, const std::string &strDir, const std::string &strArchive)
{
  std::vector<std::string> astrNotes;
  const std::string strManifest = strDir + "manifest.tsv";
  WriteManifest(strManifest, Normalize(ame, astrNotes));
  return RunCommand(std::string("'" ZE_DATAGEN_EXE "' assets --manifest '") + strManifest + "' --sizes '" ZE_DATAGEN_SIZES
                    "' --out '" + strDir + "' --archive '" + strArchive + "'");
}

// One file of each kind and picture, model size and sound length.
const std::vector<ManifestEntry> _ameKinds = {
  {"Textures/Effects/Particles/Star01.tex", "texture", "Particles.cpp"},
  {"Models/Effects/Heatmaps/Waterfall08.tex", "texture", "Particles.cpp"},
  {"Textures/Effects/Shadow/SimpleModelShadow.tex", "texture", "WorldBase.es"},
  {"TexturesMP/Interface/HSuper.tex", "texture", "HUD.cpp"},
  {"Textures/ZGen/Floor.tex", "texture", "manifest.extra"},
  {"Models/Player/Body.mdl", "model", "CPlayer"},
  {"Models/Enemies/Boneman/Boneman.mdl", "model", "CBoneman"},
  {"ModelsMP/Enemies/Grunt/Grunt.mdl", "model", "CGrunt"},
  {"ModelsMP/Enemies/Grunt/Gun.mdl", "model", "CGrunt"},
  {"ModelsMP/Enemies/Grunt/Projectile/GruntProjectile.mdl", "model", "CProjectile"},
  {"Models/Weapons/Knife/Knife.mdl", "model", "CPlayerWeapons"},
  {"Models/Weapons/Knife/Projectile/Blade.mdl", "model", "CPlayerWeapons"},
  {"Models/Props/Barrel.mdl", "model", "CModelHolder"},
  {"ModelsMP/CutSequences/CrateBus/CrateBus.mdl", "model", "CCrateBus"},
  {"ModelsMP/Enemies/Mental/Mental.mdl", "model", "CCrateBus"},
  {"Sounds/Default.wav", "sound", "EntityAppearance.cpp"},
  {"Music/Theme.wav", "sound", "CMusicHolder"},
  {"Sounds/Player/Jump.wav", "sound", "CPlayer"},
  {"Animations/Lightning.ani", "animation", "WorldBase.es"},
  {"Animations/BasicEffects.ani", "animation", "CBasicEffect"},
  {"ModelsSKA/Enemies/Grunt/Grunt.smc", "skeletal", "GruntSka.es"},
  {"Models/Editor/Ska/Axis.smc", "skeletal", "EntityAppearance.cpp"},
  {"ModelsMP/Player/ZelkorVrem.amc", "appearance", "Common.cpp"},
  {"Fonts/Numbers3.fnt", "font", "HUD.cpp"},
  {"Data/Messages/Weapons/colt.txt", "text", "CPlayerWeapons"},
  {"Classes/Box.ecl", "class", "CBox"},
};

class PlaceholderTest : public ::testing::Test {
protected:
  static std::vector<ManifestEntry> s_ame;   // the lines as the manifest holds them

  // The generator runs once for all the tests; each fails when it did not write the files.
  void SetUp() override
  {
    static const Ran ran = [] {
      restest::StartEngineParts();
      std::vector<std::string> astrNotes;
      s_ame = Normalize(_ameKinds, astrNotes);
      return GenerateAssets(_ameKinds, streamtest::InstallDir(), streamtest::InstallDir() + "ZData.gro");
    }();
    ASSERT_EQ(ran.iExit, 0) << ran.strOut;
  }
  static CTFileName Fnm(const std::string &strPath) { return CTString(strPath.c_str()); }
  static std::string Path(const std::string &strPath) { return streamtest::InstallDir() + strPath; }
};
std::vector<ManifestEntry> PlaceholderTest::s_ame;

// 0xRRGGBBAA of the texel in pixels of the first level (a texel is 32 mexels of a 2 m texture).
COLOR Texel(CTextureData &td, INDEX x, INDEX y)
{
  return td.GetTexel(x << td.td_iFirstMip, y << td.td_iFirstMip);
}

}  // namespace

// Every texture is 2 m wide, 64 pixels a side, every level averaged; the picture says what it
// stands for, and the drawers that read texels find what they expect.
TEST_F(PlaceholderTest, TexturesShowWhatTheyStandFor)
{
  const struct {
    const char *strPath;
    const char *strDescription;
    COLOR colCentre, colCorner;   // alpha only where the colour comes from the path
    bool bAlphaOnly;
  } aCases[] = {
    // a blob: opaque white in the middle, nothing at the corners
    {"Textures/Effects/Particles/Star01.tex", "2x2m(64x64) 7/7 A", 0xFFFFFFFF, 0xFFFFFF00, false},
    {"Textures/Effects/Shadow/SimpleModelShadow.tex", "2x2m(64x64) 7/7 A", 0x000000FF, 0x00000000, false},
    // a ramp along the first row: opaque in the first column, transparent in the last
    {"Models/Effects/Heatmaps/Waterfall08.tex", "2x2m(64x64) 7/7 A", 0xFF, 0x00, true},
    // the interface's frame is opaque, its field half transparent
    {"TexturesMP/Interface/HSuper.tex", "2x2m(64x64) 7/7 A", 0x80, 0xFF, true},
    {"Textures/ZGen/Floor.tex", "2x2m(64x64) 7/7", 0xFF, 0xFF, true},
  };
  for (const auto &c : aCases) {
    CTextureData td;
    td.td_ulFlags |= TEX_STATIC;
    td.Load_t(Fnm(c.strPath));
    EXPECT_EQ(std::string(td.GetDescription()), c.strDescription) << c.strPath;
    const bool bGradient = PictureOf(c.strPath) == PictureKind::Gradient;
    // the centre, for a ramp its first texel; the corner, for a ramp its last
    const COLOR colCentre = bGradient ? Texel(td, 0, 0) : PictureOf(c.strPath) == PictureKind::Interface ? Texel(td, 8, 8) : Texel(td, 32, 32);
    const COLOR colCorner = bGradient ? Texel(td, 63, 0) : Texel(td, 0, 0);
    EXPECT_EQ(c.bAlphaOnly ? colCentre & 0xFF : colCentre, c.colCentre) << c.strPath;
    EXPECT_EQ(c.bAlphaOnly ? colCorner & 0xFF : colCorner, c.colCorner) << c.strPath;
    if (bGradient) {
      EXPECT_EQ(colCentre >> 8, colCorner >> 8) << "one colour along the ramp";
    }
  }
}

// A model stands on its origin, sized by its path, with 60 animations of two frames each,
// 16 attachment positions and the three collision boxes.
TEST_F(PlaceholderTest, ModelsHaveTheAnimationsAttachmentsAndBoxesTheGameUses)
{
  const struct {
    const char *strPath;
    FLOAT3D vSize;
    FLOAT fAnimationLength;
  } aCases[] = {
    {"Models/Player/Body.mdl", FLOAT3D(0.8f, 1.8f, 0.8f), 0.2f},
    {"Models/Enemies/Boneman/Boneman.mdl", FLOAT3D(1.0f, 2.4f, 1.0f), 0.2f},
    // the sizes table's own frame time: long enough for a death's dust, which falls 1 s in
    {"ModelsMP/Enemies/Grunt/Grunt.mdl", FLOAT3D(1.0f, 2.4f, 1.0f), 1.5f},
    {"ModelsMP/Enemies/Grunt/Gun.mdl", FLOAT3D(0.2f, 0.3f, 0.8f), 0.2f},
    // a projectile stays small wherever it lies
    {"ModelsMP/Enemies/Grunt/Projectile/GruntProjectile.mdl", FLOAT3D(0.1f, 0.1f, 0.1f), 0.2f},
    // long enough for the knife's longest cut (0.35 s) and the colt's cycle
    {"Models/Weapons/Knife/Knife.mdl", FLOAT3D(0.3f, 0.3f, 0.3f), 0.5f},
    {"Models/Weapons/Knife/Projectile/Blade.mdl", FLOAT3D(0.1f, 0.1f, 0.1f), 0.5f},
    {"Models/Props/Barrel.mdl", FLOAT3D(0.5f, 0.5f, 0.5f), 0.2f},
  };
  for (const auto &c : aCases) {
    CModelData md;
    md.Load_t(Fnm(c.strPath));
    ASSERT_EQ(md.GetAnimsCt(), 60) << c.strPath;
    for (INDEX iAnim = 0; iAnim < 60; iAnim++) {
      CAnimInfo ai;
      md.GetAnimInfo(iAnim, ai);
      ASSERT_EQ(ai.ai_NumberOfFrames, 2) << c.strPath << " " << iAnim;
      EXPECT_EQ(md.GetFrame(iAnim, 0), iAnim % 16);
      EXPECT_EQ(md.GetFrame(iAnim, 1), 15 - iAnim % 16);
      EXPECT_FLOAT_EQ(ai.ai_SecsPerFrame * 2, c.fAnimationLength) << c.strPath;
    }
    EXPECT_EQ(md.md_aampAttachedPosition.Count(), 16) << c.strPath;
    // a skin of 2 m spans each face whole
    EXPECT_EQ(md.md_Width, 2048);
    EXPECT_EQ(md.md_MipInfos[0].mmpi_TextureVertices[2].mtv_iU, 2048);
    ASSERT_EQ(md.md_acbCollisionBox.Count(), 3) << c.strPath;
    const FLOAT3D vMin = md.GetCollisionBoxMin(0), vMax = md.GetCollisionBoxMax(0);
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(vMax(i) - vMin(i), c.vSize(i), 1e-5f) << c.strPath << " axis " << i;
    }
    EXPECT_EQ(vMin(2), 0.0f) << "standing on its origin";
    EXPECT_STREQ(md.md_acbCollisionBox[1].mcb_strName.str_String, "Small");
    EXPECT_LT(md.GetCollisionBoxMax(2)(2), vMax(2) * 0.5f) << "the flat box lies low";
  }
}

// The crate bus seats 24 riders, one on each position; other models keep 16.
TEST_F(PlaceholderTest, TheCrateBusHasASeatForEachRider)
{
  for (const auto &c : {std::make_pair("ModelsMP/CutSequences/CrateBus/CrateBus.mdl", 24),
                        std::make_pair("ModelsMP/Enemies/Mental/Mental.mdl", 16)}) {
    CModelData md;
    md.Load_t(Fnm(c.first));
    EXPECT_EQ(md.md_aampAttachedPosition.Count(), c.second) << c.first;
  }
}

// A creature's positions hold what it carries before its chest, at 55% of its height; a model of
// anything else keeps them where the box model puts them.
TEST_F(PlaceholderTest, ACreatureHoldsItsAttachmentsBeforeItsChest)
{
  const struct {
    const char *strPath;
    bool bCreature;
  } aCases[] = {{"ModelsMP/Enemies/Grunt/Grunt.mdl", true}, {"Models/Player/Body.mdl", false}};
  for (const auto &c : aCases) {
    CModelData md;
    md.Load_t(Fnm(c.strPath));
    const FLOAT3D vMin = md.GetCollisionBoxMin(0), vMax = md.GetCollisionBoxMax(0);
    for (INDEX i = 0; i < md.md_aampAttachedPosition.Count(); i++) {
      const CAttachedModelPosition &amp = md.md_aampAttachedPosition[i];
      auto Corner = [&](INDEX iCorner) {
        return FLOAT3D((iCorner & 1) ? vMax(1) : vMin(1), (iCorner & 2) ? vMax(2) : vMin(2),
                       (iCorner & 4) ? vMax(3) : vMin(3));
      };
      FLOATmatrix3D mBasis;
      MakeAttachmentBasis(Corner(amp.amp_iCenterVertex), Corner(amp.amp_iFrontVertex), Corner(amp.amp_iUpVertex),
                          mBasis);
      const FLOAT3D vHeld = Corner(amp.amp_iCenterVertex) + mBasis * amp.amp_plRelativePlacement.pl_vPosition;
      if (c.bCreature) {
        EXPECT_NEAR(vHeld(2), (vMax(2) - vMin(2)) * 0.55f, 1e-3f) << c.strPath << " " << i;
        EXPECT_LT(vHeld(3), vMin(3)) << c.strPath << " " << i << ": before its front (-z)";
        EXPECT_GT(vHeld(1), vMin(1)) << c.strPath << " " << i;
        EXPECT_LT(vHeld(1), vMax(1)) << c.strPath << " " << i;
      } else {
        EXPECT_EQ(amp.amp_plRelativePlacement.pl_vPosition, FLOAT3D(0.0f, vMax(2) + i, 0.0f)) << c.strPath << " " << i;
      }
    }
  }
}

// WAV files of 16-bit mono samples at 22,050 Hz, as long as the kind of sound says.
TEST_F(PlaceholderTest, SoundsLastAsTheirKindSays)
{
  const struct {
    const char *strPath;
    double dSeconds;
  } aCases[] = {{"Sounds/Default.wav", 0.15}, {"Music/Theme.wav", 2.0}, {"Sounds/Player/Jump.wav", 0.3}};
  for (const auto &c : aCases) {
    CTFileStream strm;
    strm.Open_t(Fnm(c.strPath));
    PCMWaveInput pwi;
    const WAVEFORMATEX wfe = pwi.LoadInfo_t(&strm);
    EXPECT_EQ(wfe.wFormatTag, 1) << c.strPath;
    EXPECT_EQ(wfe.nChannels, 1) << c.strPath;
    EXPECT_EQ(wfe.nSamplesPerSec, 22050u) << c.strPath;
    EXPECT_EQ(wfe.wBitsPerSample, 16) << c.strPath;
    EXPECT_NEAR(pwi.GetSecondsLength(), c.dSeconds, 1.0 / 22050) << c.strPath;
  }
  // a short sound fades in and out; a loop's end runs into its start
  const std::vector<SWORD> aswTone = SoundSamples("Sounds/Default.wav");
  EXPECT_EQ(aswTone.front(), 0);
  EXPECT_EQ(aswTone.back(), 0);
  const std::vector<SWORD> aswLoop = SoundSamples("Music/Theme.wav");
  EXPECT_EQ(aswLoop.front(), 0);
  EXPECT_LT(std::abs(aswLoop.back() - aswLoop.front()), std::abs(aswLoop[1] - aswLoop[0]) + 1);
}

// The lightning flash: white, grey, dark, a tick each; the light animations: 16 of two frames.
TEST_F(PlaceholderTest, AnimationFilesHoldColourAnimations)
{
  CAnimData adLightning;
  adLightning.Load_t(Fnm("Animations/Lightning.ani"));
  ASSERT_EQ(adLightning.GetAnimsCt(), 1);
  CAnimInfo ai;
  adLightning.GetAnimInfo(0, ai);
  ASSERT_EQ(ai.ai_NumberOfFrames, 3);
  EXPECT_FLOAT_EQ(ai.ai_SecsPerFrame, 0.05f);
  EXPECT_EQ((ULONG)adLightning.GetFrame(0, 0), 0xFFFFFF00u);
  EXPECT_EQ((ULONG)adLightning.GetFrame(0, 1), 0x80808000u);
  EXPECT_EQ((ULONG)adLightning.GetFrame(0, 2), 0x00000000u);

  CAnimData adLights;
  adLights.Load_t(Fnm("Animations/BasicEffects.ani"));
  ASSERT_EQ(adLights.GetAnimsCt(), 16);
  for (INDEX iAnim = 0; iAnim < 16; iAnim++) {
    adLights.GetAnimInfo(iAnim, ai);
    EXPECT_EQ(ai.ai_NumberOfFrames, 2) << iAnim;
  }
  EXPECT_EQ(adLights.GetFrame(5, 0), 0) << "animation 5 is the light off";
}

// The script loads into an instance with its mesh of two surfaces, its skeleton of two bones,
// its animation set, playing its first animation, and the box of its size: a script of no cast
// plays "Default" in one box; the skeletal grunt's holds the six animations its class plays by
// name, each as long as the grunt model's, standing in "Default" and lying in "Death".
TEST_F(PlaceholderTest, ASkeletalScriptLoadsItsMeshSkeletonAndAnimation)
{
  const struct {
    const char *strScript;
    const char *strName;
    std::vector<const char *> astrAnims;
    FLOAT tmAnim;
    std::vector<const char *> astrBoxes;
    FLOAT fHeight;
  } aRows[] = {
    {"Models\\Editor\\Ska\\Axis.smc", "Axis", {"Default"}, 1.0f, {"Default"}, 0.5f},
    {"ModelsSKA\\Enemies\\Grunt\\Grunt.smc", "Grunt",
     {"Grunt_IdleAttack", "Grunt_Run", "Grunt_Wound", "Grunt_Fire", "Grunt_DeathForward", "Grunt_DeathBackward"},
     1.5f, {"Default", "Death"}, 2.4f},   // an enemy's height
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strScript);
    CModelInstance *pmi = ParseSmcFile_t(CTString(r.strScript));
    ASSERT_NE(pmi, nullptr);
    EXPECT_STREQ(pmi->GetName().str_String, r.strName);
    ASSERT_EQ(pmi->mi_aMeshInstances.Count(), 1);
    ASSERT_EQ(pmi->mi_aMeshInstances[0].mshi_pMesh->msh_aMeshLODs.Count(), 1);
    EXPECT_EQ(pmi->mi_aMeshInstances[0].mshi_pMesh->msh_aMeshLODs[0].mlod_aSurfaces.Count(), 2);
    ASSERT_NE(pmi->mi_pSkeleton, nullptr);
    EXPECT_EQ(pmi->mi_pSkeleton->skl_aSkeletonLODs[0].slod_aBones.Count(), 2);
    ASSERT_EQ(pmi->mi_aAnimSets.Count(), 1);
    ASSERT_EQ(pmi->mi_aAnimSets[0].as_Anims.Count(), (INDEX)r.astrAnims.size());
    for (size_t i = 0; i < r.astrAnims.size(); i++) {
      EXPECT_EQ(pmi->mi_aAnimSets[0].as_Anims[i].an_iID, ska_FindStringInTable(r.astrAnims[i])) << r.astrAnims[i];
      EXPECT_FLOAT_EQ(pmi->GetAnimLength(ska_FindStringInTable(r.astrAnims[i])), r.tmAnim) << r.astrAnims[i];
    }
    ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 1);
    EXPECT_EQ(pmi->mi_aAnimQueue[0].al_aAnims[0].ae_iAnimID, ska_FindStringInTable(r.astrAnims[0]));
    ASSERT_EQ(pmi->mi_aColisionBoxes.Count(), (INDEX)r.astrBoxes.size());
    for (size_t i = 0; i < r.astrBoxes.size(); i++) {
      EXPECT_EQ(pmi->GetColisionBoxIndex(ska_FindStringInTable(r.astrBoxes[i])), (INDEX)i) << r.astrBoxes[i];
    }
    EXPECT_FLOAT_EQ(pmi->mi_aColisionBoxes[0].cb_vMax(2), r.fHeight);
    EXPECT_FLOAT_EQ(pmi->mi_boxAllFrames.Max()(2), r.fHeight);
    if (r.astrBoxes.size() > 1) {
      EXPECT_LT(pmi->mi_aColisionBoxes[1].cb_vMax(2), r.fHeight) << "lying lower";
    }
    DeleteModelInstance(pmi);
  }
}

// Legs, the body on the legs' attachment 0 and the head on the body's, each skinned; the body
// has room for the weapons at 1 to 12 and the held item at 13.
TEST_F(PlaceholderTest, TheAppearanceHangsBodyAndHeadOnTheLegs)
{
  EXPECT_EQ(streamtest::ReadFile(Path("ModelsMP/Player/ZelkorVrem.amc")),
            "Name: ZelkorVrem\n"
            "{\n"
            "  Model: TFNM ModelsMP\\Player\\ZelkorVrem\\Legs.mdl\n"
            "  Texture: TFNM ModelsMP\\Player\\ZelkorVrem\\Legs.tex\n"
            "  Animation: 0\n"
            "  Attachment: 0\n"
            "  {\n"
            "    Model: TFNM ModelsMP\\Player\\ZelkorVrem\\Body.mdl\n"
            "    Texture: TFNM ModelsMP\\Player\\ZelkorVrem\\Body.tex\n"
            "    Attachment: 0\n"
            "    {\n"
            "      Model: TFNM ModelsMP\\Player\\ZelkorVrem\\Head.mdl\n"
            "      Texture: TFNM ModelsMP\\Player\\ZelkorVrem\\Head.tex\n"
            "    }\n"
            "  }\n"
            "}\n");
  for (const char *strPart : {"Legs", "Body", "Head"}) {
    CModelData md;
    md.Load_t(Fnm(std::string("ModelsMP/Player/ZelkorVrem/") + strPart + ".mdl"));
    EXPECT_GE(md.md_aampAttachedPosition.Count(), 14) << strPart;
    CTextureData td;
    td.Load_t(Fnm(std::string("ModelsMP/Player/ZelkorVrem/") + strPart + ".tex"));
  }
}

// The HUD's numbers: cells of 32 pixels on an atlas of 512 x 256, every character with ink.
TEST_F(PlaceholderTest, FontsAreMadeByTheEnginesFontMaker)
{
  CFontData fd;
  fd.Load_t(Fnm("Fonts/Numbers3.fnt"));
  EXPECT_EQ(fd.fd_pixCharWidth, 32);
  EXPECT_EQ(fd.fd_pixCharHeight, 32);
  EXPECT_STREQ(fd.fd_fnmTexture.str_String, "Fonts/Numbers3.tex");
  EXPECT_EQ(std::string(fd.fd_ptdTexture->GetDescription()), "0.50x0.25m(512x256) 1/9 A");
  const CFontCharData &fcdSeven = fd.fd_afcdChars[(UBYTE)'7'];
  EXPECT_LT(fcdSeven.fcd_pixStart, fcdSeven.fcd_pixEnd);
}

// The archive holds every file but the class files once, each entry as the file and its CRC,
// and the engine finds an entry whatever the letter case of the name asked for.
TEST_F(PlaceholderTest, TheArchiveHoldsEveryFileOnce)
{
  UNZIPAddArchive(Fnm(Path("ZData.gro")));
  UNZIPReadDirectoriesReverse_t();
  INDEX ctPacked = 0;
  for (const ManifestEntry &me : s_ame) {
    if (IsLoose(me.me_strKind)) {
      EXPECT_EQ(UNZIPGetFileIndex(Fnm(me.me_strPath)), -1) << me.me_strPath;
      continue;
    }
    ctPacked++;
    const INDEX iEntry = UNZIPGetFileIndex(Fnm(ToLower(me.me_strPath)));
    ASSERT_GE(iEntry, 0) << me.me_strPath;
    EXPECT_STREQ(UNZIPGetFileAtIndex(iEntry).str_String, me.me_strPath.c_str());
    const std::string strFile = streamtest::ReadFile(Path(me.me_strPath));
    const INDEX iHandle = UNZIPOpen_t(Fnm(me.me_strPath));
    EXPECT_EQ(UNZIPGetSize(iHandle), (INDEX)strFile.size()) << me.me_strPath;
    EXPECT_EQ(UNZIPGetCRC(iHandle), crc32(0, (const Bytef *)strFile.data(), (uInt)strFile.size())) << me.me_strPath;
    std::string strEntry(strFile.size(), '\0');
    UNZIPReadBlock_t(iHandle, (UBYTE *)&strEntry[0], 0, (SLONG)strEntry.size());
    UNZIPClose(iHandle);
    EXPECT_TRUE(strEntry == strFile) << me.me_strPath;
  }
  EXPECT_EQ(UNZIPGetFileCount(), ctPacked);
  // a zip tool reads it too
  const Ran ran = RunCommand("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                             "print(z.testzip(), len(z.namelist()))\" '" + Path("ZData.gro") + "'");
  EXPECT_EQ(ran.strOut, "None " + std::to_string(ctPacked) + "\n");
}

// Run again on the same manifest, the generator writes the same bytes.
TEST_F(PlaceholderTest, TheSameManifestMakesTheSameArchive)
{
  const std::string strDir = streamtest::MakeTempDir("ze_datagen_");
  const Ran ran = GenerateAssets(_ameKinds, strDir, strDir + "ZData.gro");
  ASSERT_EQ(ran.iExit, 0) << ran.strOut;
  EXPECT_TRUE(streamtest::ReadFile(strDir + "ZData.gro") == streamtest::ReadFile(Path("ZData.gro")));
}

// A sound the generator has no writer for stops the step, naming the file.
TEST(PlaceholderFailureTest, ASoundOtherThanWAVIsRefused)
{
  const std::string strDir = streamtest::MakeTempDir("ze_datagen_");
  const Ran ran = GenerateAssets({{"Music/Theme.ogg", "sound", "CMusicHolder"}}, strDir, strDir + "ZData.gro");
  EXPECT_EQ(ran.iExit, 1);
  EXPECT_NE(ran.strOut.find("\nMusic/Theme.ogg: only WAV sounds are made; name the file as .wav\n"), std::string::npos)
      << ran.strOut;
}

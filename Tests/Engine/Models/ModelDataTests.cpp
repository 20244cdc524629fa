// Model data: the table and packing of vertex normals, the data's own services, the model file
// written and read back, files of every older version and form, and damaged files. The same
// program runs the model objects' cases (ModelObjectCases.cpp) and the mip-model generator's
// (MipModelCases.cpp).

#include "ModelFileSupport.h"
#include "ModelTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/RenderModel.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using streamtest::Thrown;
using ::testing::HasSubstr;
using modeltest::MakeTexture;
using modeltest::OldForms;
using modeltest::WriteOldModel;

namespace {

class ModelData : public modeltest::ModelTest {};

std::string Written(CModelData &md)
{
  CTMemoryStream strm;
  md.Write_t(&strm);
  return streamtest::MemoryStreamData(strm);
}

std::string WrittenOld(CModelData &md, INDEX iVersion, const OldForms &of = OldForms())
{
  CTMemoryStream strm;
  WriteOldModel(strm, md, iVersion, of);
  return streamtest::MemoryStreamData(strm);
}

// Reads model data from bytes; the message thrown, or "".
// The data is read into empty model data, as the stock reads each file into a new object.
std::string ReadFrom(CModelData &md, const std::string &strData)
{
  md.Clear();
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  strm.strm_strName = "Models/Test.mdl";
  return Thrown([&] { md.Read_t(&strm); });
}

BoxModelSpec Cube(void)
{
  BoxModelSpec bms;
  bms.bms_vSize = FLOAT3D(2.0f, 2.0f, 2.0f);
  return bms;
}

TEST_F(ModelData, GouraudNormalsTableAndPacking)
{
  for (INDEX i = 0; i < MAX_GOURAUDNORMALS; i++) {
    EXPECT_NEAR(avGouraudNormals[i].Length(), 1.0f, 1e-6f) << i;
    for (INDEX j = 0; j < i; j++) {
      EXPECT_GT((avGouraudNormals[i] - avGouraudNormals[j]).Length(), 1e-3f) << i << " repeats " << j;
    }
    for (const FLOAT3D &vLeftOut : {FLOAT3D(0.890320f, 0.404615f, 0.208847f), FLOAT3D(0.0f, 0.980785f, -0.195090f)}) {
      EXPECT_GT((avGouraudNormals[i] - vLeftOut).Length(), 1e-3f) << i;
    }
  }
  const struct { INDEX iEntry; FLOAT3D v; } aPinned[] = {
    {0, FLOAT3D(1, 0, 0)}, {1, FLOAT3D(0.980785f, 0, 0.195090f)}, {2, FLOAT3D(0.980785f, 0.195090f, 0)},
    {3, FLOAT3D(0.923880f, 0, 0.382683f)}, {4, FLOAT3D(0.959683f, 0.198757f, 0.198757f)}, {21, FLOAT3D(0, 0, 1)},
    {43, FLOAT3D(0, 1, 0)}, {79, FLOAT3D(-1, 0, 0)}, {115, FLOAT3D(0, -1, 0)}, {178, FLOAT3D(0, 0, -1)},
    {255, FLOAT3D(0.198757f, -0.198757f, -0.959683f)},
  };
  for (const auto &p : aPinned) {
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(avGouraudNormals[p.iEntry](i), p.v(i), 1e-6f) << p.iEntry;
    }
    EXPECT_EQ(GouraudNormal(p.v), p.iEntry);
  }
  // no entry faces a zero vector: the first wins
  EXPECT_EQ(GouraudNormal(FLOAT3D(0, 0, 0)), 0);

  UBYTE ubH = 0, ubP = 0;
  CompressNormal_HQ(FLOAT3D(0, 1, 0), ubH, ubP);
  EXPECT_EQ(ubH, 127);
  EXPECT_EQ(ubP, 191);
  FLOAT3D v;
  DecompressNormal_HQ(v, 127, 127);
  EXPECT_NEAR(v(1), 0.0123f, 5e-5f);
  EXPECT_NEAR(v(2), -0.0123f, 5e-5f);
  EXPECT_NEAR(v(3), -0.9998f, 5e-5f);
  // packing and unpacking keep a sideways normal within a code's step
  CompressNormal_HQ(FLOAT3D(0.6f, 0.0f, -0.8f), ubH, ubP);
  DecompressNormal_HQ(v, ubH, ubP);
  EXPECT_GT(v % FLOAT3D(0.6f, 0.0f, -0.8f), 0.999f);

  const struct { ULONG ulMask; INDEX iBit; } aBits[] = {{0, 0}, {1, 0}, {0x80000000UL, 31}, {0x00F0, 4}};
  for (const auto &b : aBits) {
    EXPECT_EQ(GetBit(b.ulMask), b.iBit) << std::hex << b.ulMask;
  }
}

TEST_F(ModelData, ServicesOfTheData)
{
  CModelData md;
  BuildBoxModel(md, modeltest::RichModel());
  md.md_MipCt = 4;
  md.SpreadMipSwitchFactors(1, 2.0f);
  EXPECT_EQ(std::vector<FLOAT>(md.md_MipSwitchFactors + 1, md.md_MipSwitchFactors + 4), (std::vector<FLOAT>{4, 6, 8}));
  md.SpreadMipSwitchFactors(1, 9.0f);
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(md.md_MipSwitchFactors[i], 9.0f + i * 1.2f, 1e-5f) << i;
  }
  md.md_MipCt = 3;

  // boxes clamp their index
  EXPECT_EQ(md.GetCollisionBoxMin(-5), md.md_acbCollisionBox[0].mcb_vCollisionBoxMin);
  EXPECT_EQ(md.GetCollisionBoxMax(7), md.md_acbCollisionBox[1].mcb_vCollisionBoxMax);
  EXPECT_EQ(md.GetCollisionBoxDimensionEquality(7), 1) << "1.5 x 3 x 1.5: length equals width";

  // model data is never copied
  CModelData mdCopy(md);
  EXPECT_EQ(mdCopy.md_VerticesCt, 0);
  EXPECT_EQ(mdCopy.ad_ctAnims, 0);
  EXPECT_EQ(mdCopy.md_Stretch, FLOAT3D(1, 1, 1));
  CModelData mdAssigned;
  mdAssigned.md_ShadowQuality = 3;
  mdAssigned = md;
  EXPECT_EQ(mdAssigned.md_MipCt, 0);
  EXPECT_EQ(mdAssigned.md_ShadowQuality, 3);

  // clearing keeps flags and stretch, and a box is left alone without frames
  const FLOAT3D vStretch = md.md_Stretch;
  md.Clear();
  EXPECT_EQ(md.md_ulFlags, MF_COMPRESSED_16BIT);
  EXPECT_EQ(md.md_Stretch, vStretch);
  EXPECT_EQ(md.md_MipCt + md.md_FramesCt + md.md_VerticesCt + md.ad_ctAnims + md.md_acbCollisionBox.Count(), 0);
  EXPECT_EQ(md.md_ColorNames[0], "");
  // its memory: the animations' figure, then the whole model object, nothing held besides
  EXPECT_EQ(md.GetUsedMemory(), md.CAnimData::GetUsedMemory() + (INDEX)sizeof(CModelData));
  FLOATaabbox3D box(FLOAT3D(1, 2, 3));
  md.GetAllFramesBBox(box);
  EXPECT_EQ(box.Min(), FLOAT3D(1, 2, 3));
  EXPECT_EQ(box.Max(), FLOAT3D(1, 2, 3));
}

TEST_F(ModelData, SurfacesListTheirTextureVerticesInOrderOfFirstUse)
{
  CModelData md;
  BuildBoxModel(md, Cube());
  ModelMipInfo &mmi = md.md_MipInfos[0];
  // two surfaces: the second holds faces 1 and 4, whose corners take texture vertices 9, 2, 9 ...
  mmi.mmpi_MappingSurfaces.Expand(2);
  mmi.mmpi_Polygons[1].mp_Surface = 1;
  mmi.mmpi_Polygons[4].mp_Surface = 1;
  const INDEX aiFace1[4] = {9, 2, 9, 5}, aiFace4[4] = {5, 20, 2, 0};
  for (INDEX i = 0; i < 4; i++) {
    mmi.mmpi_Polygons[1].mp_PolygonVertices[i].mpv_ptvTextureVertex = &mmi.mmpi_TextureVertices[aiFace1[i]];
    mmi.mmpi_Polygons[4].mp_PolygonVertices[i].mpv_ptvTextureVertex = &mmi.mmpi_TextureVertices[aiFace4[i]];
  }
  md.LinkDataForSurfaces(TRUE);
  const MappingSurface &ms = mmi.mmpi_MappingSurfaces[1];
  EXPECT_EQ(std::vector<INDEX>(&ms.ms_aiPolygons[0], &ms.ms_aiPolygons[0] + ms.ms_aiPolygons.Count()),
            (std::vector<INDEX>{1, 4}));
  EXPECT_EQ(std::vector<INDEX>(&ms.ms_aiTextureVertices[0], &ms.ms_aiTextureVertices[0] + ms.ms_aiTextureVertices.Count()),
            (std::vector<INDEX>{9, 2, 5, 20, 0}));
  EXPECT_EQ(mmi.mmpi_MappingSurfaces[0].ms_aiPolygons.Count(), 4);
  // each texture vertex knows its model vertex: face 4 (-z) starts at corner 0
  EXPECT_EQ(mmi.mmpi_TextureVertices[5].mtv_iTransformedVertex, 0);
}

TEST_F(ModelData, WrittenModelsReadBackAndWriteTheSameBytes)
{
  for (const BoxModelSpec &bms : {Cube(), modeltest::RichModel()}) {
    SCOPED_TRACE(bms.bms_b16Bit ? "16-bit" : "cube");
    CModelData md;
    BuildBoxModel(md, bms);
    const TransformedVertexData *ptvd = md.md_MipInfos[0].mmpi_Polygons[5].mp_PolygonVertices[2].mpv_ptvTransformedVertex;
    const ModelTextureVertex *pmtv = md.md_MipInfos[0].mmpi_Polygons[5].mp_PolygonVertices[2].mpv_ptvTextureVertex;
    // reading prepares a model for rendering, which numbers its texture vertices as it draws them
    PrepareModelForRendering(md);
    const std::string strFile = Written(md);
    EXPECT_EQ(md.md_MipInfos[0].mmpi_Polygons[5].mp_PolygonVertices[2].mpv_ptvTransformedVertex, ptvd);
    EXPECT_EQ(md.md_MipInfos[0].mmpi_Polygons[5].mp_PolygonVertices[2].mpv_ptvTextureVertex, pmtv);

    CModelData mdRead;
    mdl_bFineQuality = 0;
    ASSERT_EQ(ReadFrom(mdRead, strFile), "");
    EXPECT_EQ(mdl_bFineQuality, 1);
    EXPECT_EQ(Written(mdRead), strFile);
    EXPECT_EQ(mdRead.md_VerticesCt, 8);
    EXPECT_EQ(mdRead.md_FramesCt, bms.bms_ctFrames);
    EXPECT_EQ(mdRead.md_MipCt, bms.bms_ctMips);
    EXPECT_EQ(mdRead.md_MipInfos[0].mmpi_TextureVertices.Count(), 24);
    EXPECT_EQ(mdRead.md_acbCollisionBox.Count(), bms.bms_ctCollisionBoxes);
    EXPECT_EQ(mdRead.md_aampAttachedPosition.Count(), bms.bms_ctAttachments);
    EXPECT_EQ(mdRead.GetDescription(), CTString(0, "%d mips, 1 anims, %d frames, 8 vtx, 24 svx, 12 tri", bms.bms_ctMips,
                                                 bms.bms_ctFrames));
    // read pointers point into the reader's own arrays
    const ModelPolygonVertex &mpv = mdRead.md_MipInfos[0].mmpi_Polygons[5].mp_PolygonVertices[2];
    EXPECT_EQ(mpv.mpv_ptvTransformedVertex, &mdRead.md_TransformedVertices[7]);
    EXPECT_EQ(mpv.mpv_ptvTextureVertex, &mdRead.md_MipInfos[0].mmpi_TextureVertices[22]);

    // the chunks in their order
    const char *astrChunks[] = {"MDAT", "V010", "IVTX", "IFRM", bms.bms_b16Bit ? "AV17" : "AFVX", "AFIN", "AMMV",
                                "AVMK", "IMIP", "FMIP", "IPOL", "MDP2", "TXV2", "PTC2", "STXW", "STXH", "COLI", "ICLN",
                                "ADAT"};
    size_t iAt = 0;
    for (const char *strChunk : astrChunks) {
      const size_t iFound = strFile.find(strChunk, iAt);
      EXPECT_NE(iFound, std::string::npos) << strChunk << " after byte " << iAt;
      iAt = iFound == std::string::npos ? iAt : iFound;
    }
    EXPECT_EQ(strFile.compare(0, 8, "MDATV010"), 0);
  }
}

// One file per row of the version table, each from the same rich model.
TEST_F(ModelData, EveryOlderVersionReads)
{
  for (INDEX iVersion = 2; iVersion <= 10; iVersion++) {
    SCOPED_TRACE(iVersion);
    // 16-bit vertices came with the flags at the head of the file
    BoxModelSpec bms = modeltest::RichModel();
    bms.bms_b16Bit = iVersion >= 8;
    CModelData md;
    BuildBoxModel(md, bms);
    md.md_vCenter = FLOAT3D(0.25f, 1.0f, -0.25f);
    md.md_colDiffuse = 0x11111111UL;
    md.md_colReflections = md.md_colSpecular = md.md_colBump = 0x22222222UL;
    md.md_MipInfos[0].mmpi_ulFlags = 7;
    MappingSurface &ms = md.md_MipInfos[0].mmpi_MappingSurfaces[0];
    ms.ms_ulRenderingFlags = SRF_NEWSETTINGS | SRF_DOUBLESIDED;
    ms.ms_colDiffuse = 0x33333333UL;
    // the oldest files keep a surface's settings on its polygons: the first one's count
    for (INDEX i = 0; i < 6; i++) {
      md.md_MipInfos[0].mmpi_Polygons[i].mp_RenderFlags = i == 0 ? (OPF_DOUBLESIDED | OPF_REFLECTIONS | OPF_NOSHADING | 2) : 0;
      md.md_MipInfos[0].mmpi_Polygons[i].mp_ColorAndAlpha = 0x12345600UL + i;
    }
    CModelData mdRead;
    ASSERT_EQ(ReadFrom(mdRead, WrittenOld(md, iVersion)), "");
    EXPECT_EQ(mdRead.md_ulFlags, md.md_ulFlags);
    EXPECT_EQ(mdRead.md_vCenter, iVersion >= 3 ? md.md_vCenter : FLOAT3D(0, 0, 0));
    EXPECT_FLOAT_EQ(mdRead.md_vCompressedCenter(2), -mdRead.md_vCenter(2) / mdRead.md_Stretch(2));
    EXPECT_EQ(mdRead.md_acbCollisionBox.Count(), iVersion >= 4 ? 2 : 1);
    EXPECT_EQ(mdRead.md_acbCollisionBox[0].mcb_strName, iVersion >= 4 ? "Box0" : "PART_NAME");
    EXPECT_EQ(mdRead.md_acbCollisionBox[0].mcb_vCollisionBoxMax, md.md_acbCollisionBox[0].mcb_vCollisionBoxMax);
    EXPECT_EQ(mdRead.md_aampAttachedPosition.Count(), iVersion >= 5 ? 4 : 0);
    const ModelMipInfo &mmi = mdRead.md_MipInfos[0];
    EXPECT_EQ(mmi.mmpi_ulFlags, iVersion >= 6 ? 7UL : 3UL);
    EXPECT_EQ(mmi.mmpi_aPolygonsPerPatch.Count(), iVersion >= 6 ? 3 : 0);
    const MappingSurface &msRead = mmi.mmpi_MappingSurfaces[0];
    // besides the stored flags, the preparation for rendering marks a surface that takes fog as layers
    const ULONG ulStoredFlags = msRead.ms_ulRenderingFlags & ~SRF_LAYERFOG;
    EXPECT_EQ(msRead.ms_aiPolygons.Count(), 6);
    EXPECT_EQ(msRead.ms_aiTextureVertices.Count(), 24);
    if (iVersion < 7) {
      EXPECT_EQ(msRead.ms_sstShadingType, SST_FULLBRIGHT);
      EXPECT_EQ(msRead.ms_sttTranslucencyType, STT_TRANSLUCENT);
      EXPECT_EQ(ulStoredFlags, SRF_DOUBLESIDED | SRF_REFLECTIONS | SRF_CURRENTFORM);
      EXPECT_EQ(msRead.ms_colColor, 0x12345600UL);
    } else {
      EXPECT_EQ(ulStoredFlags, SRF_NEWSETTINGS | SRF_DOUBLESIDED | (iVersion < 9 ? SRF_CURRENTFORM : 0));
    }
    EXPECT_EQ(msRead.ms_colDiffuse, iVersion >= 10 ? 0x33333333UL : 0xFFFFFFFFUL);
    EXPECT_EQ(mdRead.md_colDiffuse, iVersion >= 10 ? 0x11111111UL : 0xFFFFFFFFUL);
    EXPECT_EQ(mdRead.md_colBump, iVersion >= 9 ? 0x22222222UL : 0xFFFFFFFFUL);
    EXPECT_EQ(mdRead.md_ColorNames[2], "Colour2");
    EXPECT_EQ(mdRead.md_FrameInfos[2].mfi_Box.Max(), md.md_FrameInfos[2].mfi_Box.Max());
    EXPECT_FALSE(mdRead.md_bHasAlpha) << "opaque in the file";
  }
}

TEST_F(ModelData, OlderFormsReadInAnyVersion)
{
  MakeTexture("Textures/Patch0.tex");
  MakeTexture("Textures/Patch2.tex");
  CModelData md;
  BuildBoxModel(md, modeltest::RichModel());
  // every vertex's normal straight up: the old form stores table entry 43 for it
  for (INDEX i = 0; i < md.md_FrameVertices16.Count(); i++) {
    md.md_FrameVertices16[i].mfv_ubNormH = 0;
    md.md_FrameVertices16[i].mfv_ubNormP = 191;
  }
  FLOAT3D vUp;
  DecompressNormal_HQ(vUp, 0, 191);
  ASSERT_EQ(GouraudNormal(vUp), 43);
  md.md_mpPatches[0].mp_toTexture.SetData_t(CTFileName(CTString("Textures/Patch0.tex")));
  md.md_mpPatches[2].mp_toTexture.SetData_t(CTFileName(CTString("Textures/Patch2.tex")));
  md.md_mpPatches[2].mp_mexPositionX = 77;
  md.md_bCollideAsCube = 1;
  OldForms of;
  of.of_bAV16 = of.of_bMDPL = of.of_bSTMK = of.of_bNoCOLI = true;
  const std::string strOld = WrittenOld(md, 10, of);
  EXPECT_NE(strOld.find("STMK\x04\0\0\0\x05\0\0\0", 0, 12), std::string::npos) << "mask 0x5";

  CModelData mdRead;
  ASSERT_EQ(ReadFrom(mdRead, strOld), "");
  EXPECT_EQ(mdRead.md_FrameVertices16[5].mfv_ubNormH, 127);
  EXPECT_EQ(mdRead.md_FrameVertices16[5].mfv_ubNormP, 191);
  EXPECT_EQ(mdRead.md_FrameVertices16[5].mfv_swZ, md.md_FrameVertices16[5].mfv_swZ);
  EXPECT_EQ(mdRead.md_MipInfos[2].mmpi_Polygons[3].mp_PolygonVertices.Count(), 4);
  EXPECT_EQ(mdRead.md_mpPatches[0].mp_toTexture.GetName(), "Textures/Patch0.tex");
  EXPECT_EQ(mdRead.md_mpPatches[1].mp_toTexture.GetData(), (CTextureData *)NULL);
  EXPECT_EQ(mdRead.md_mpPatches[2].mp_toTexture.GetName(), "Textures/Patch2.tex");
  EXPECT_EQ(mdRead.md_mpPatches[2].mp_mexPositionX, 77);
  EXPECT_EQ(mdRead.md_mpPatches[1].mp_mexPositionY, 512);
  EXPECT_EQ(mdRead.md_mpPatches[1].mp_strName, "") << "the mask names no patches";
  EXPECT_EQ(mdRead.md_bCollideAsCube, 0);
  const std::string strRewritten = Written(mdRead);
  EXPECT_NE(strRewritten.find("COLI\0\0\0\0", 0, 8), std::string::npos);
  EXPECT_NE(strRewritten.find("PTC2"), std::string::npos);
}

TEST_F(ModelData, MessagesOfBadFiles)
{
  CModelData md;
  BuildBoxModel(md, modeltest::RichModel());
  std::string strFile = Written(md);
  CModelData mdRead;

  std::string strBad = strFile;
  strBad.replace(4, 4, "V011");
  // told as it is: whoever loads the file knows its name
  EXPECT_EQ(ReadFrom(mdRead, strBad), "Invalid model version.");
  strBad = strFile;
  strBad.replace(strBad.find("AV17"), 4, "AV18");
  EXPECT_EQ(ReadFrom(mdRead, strBad), "Expecting chunk ID for model frame vertices but found AV18");
  strBad = strFile;
  strBad.replace(strBad.find("PTC2"), 4, "PTC3");
  EXPECT_EQ(ReadFrom(mdRead, strBad), "Expecting chunk containing patch data but found unrecognisable chunk ID.");

  // a patch texture that is not there leaves the patch bare, without a word
  md.md_mpPatches[1].mp_strName = "Missing";
  strBad = Written(md);
  const std::string strPatch = std::string("\x07\0\0\0Missing", 11) + "DFNM";
  const size_t iPatch = strBad.find(strPatch);
  ASSERT_NE(iPatch, std::string::npos);
  strBad.replace(iPatch + strPatch.size(), 4, std::string("\x11\0\0\0", 4) + "Textures\\Gone.tex");
  con_strCapture = "";
  EXPECT_EQ(ReadFrom(mdRead, strBad), "");
  EXPECT_EQ(mdRead.md_mpPatches[1].mp_toTexture.GetData(), (CTextureData *)NULL);
  EXPECT_EQ(mdRead.md_mpPatches[1].mp_strName, "Missing");
  EXPECT_EQ(std::string(con_strCapture), "");

  // attachment vertices are kept within the vertices
  md.md_mpPatches[1].mp_strName = "";
  md.md_aampAttachedPosition[0].amp_iCenterVertex = -3;
  md.md_aampAttachedPosition[0].amp_iUpVertex = 100;
  ASSERT_EQ(ReadFrom(mdRead, Written(md)), "");
  EXPECT_EQ(mdRead.md_aampAttachedPosition[0].amp_iCenterVertex, 0);
  EXPECT_EQ(mdRead.md_aampAttachedPosition[0].amp_iFrontVertex, 1);
  EXPECT_EQ(mdRead.md_aampAttachedPosition[0].amp_iUpVertex, 7);
}

// What a damaged file would index or size is checked first: each row damages one thing, and the
// model stock is left without the model.
TEST_F(ModelData, DamagedFilesThrowAndLeaveNothingInTheStock)
{
  auto patchIndex = [](std::string &str, const char *strAfter, size_t iOffset, INDEX iValue) {
    const size_t i = str.find(strAfter);
    ASSERT_NE(i, std::string::npos) << strAfter;
    memcpy(&str[i + iOffset], &iValue, 4);
  };
  const struct {
    const char *strName;
    std::function<void(CModelData &)> fnDamageModel;
    std::function<void(std::string &)> fnDamageFile;
  } aCases[] = {
    {"mips over 32", nullptr, [&](std::string &s) { patchIndex(s, "IMIP", 8, 33); }},
    {"negative mips", nullptr, [&](std::string &s) { patchIndex(s, "IMIP", 8, -1); }},
    {"vertices over 65536", nullptr, [&](std::string &s) { patchIndex(s, "IVTX", 8, 65537); }},
    {"frames beyond the file", nullptr, [&](std::string &s) { patchIndex(s, "IFRM", 8, 0x7FFFFFFF); }},
    {"polygons beyond the file", nullptr, [&](std::string &s) { patchIndex(s, "IPOL", 8, 0x10000000); }},
    {"polygon vertex", [](CModelData &md) { md.md_MipInfos[1].mmpi_Polygons[2].mp_PolygonVertices[1].mpv_ptvTransformedVertex = NULL; }, nullptr},
    {"polygon texture vertex", [](CModelData &md) { md.md_MipInfos[0].mmpi_Polygons[0].mp_PolygonVertices[3].mpv_ptvTextureVertex = NULL; }, nullptr},
    {"polygon surface", [](CModelData &md) { md.md_MipInfos[0].mmpi_Polygons[4].mp_Surface = 1; }, nullptr},
    {"surface polygon", [](CModelData &md) { md.md_MipInfos[2].mmpi_MappingSurfaces[0].ms_aiPolygons[5] = 6; }, nullptr},
    {"surface texture vertex", [](CModelData &md) { md.md_MipInfos[0].mmpi_MappingSurfaces[0].ms_aiTextureVertices[0] = -1; }, nullptr},
    {"texture vertex's model vertex", [](CModelData &md) { md.md_MipInfos[1].mmpi_TextureVertices[2].mtv_iTransformedVertex = 8; }, nullptr},
    {"patch polygon", [](CModelData &md) { md.md_MipInfos[0].mmpi_aPolygonsPerPatch[2].ppp_iPolygons[0] = 6; }, nullptr},
    // every pass would read the vertices in a frame, and attachments stand on vertices
    {"vertices without frames", [](CModelData &md) { md.md_FramesCt = 0; }, nullptr},
    {"attachment positions without vertices", [](CModelData &md) { md.md_MipCt = 0; md.md_VerticesCt = 0; }, nullptr},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strName);
    CModelData md;
    BuildBoxModel(md, modeltest::RichModel());
    if (c.fnDamageModel) {
      c.fnDamageModel(md);
    }
    std::string strFile = Written(md);
    if (c.fnDamageFile) {
      c.fnDamageFile(strFile);
    }
    restest::WriteInstallFile("Models/Damaged.mdl", strFile);
    const std::string strError = Thrown([&] { _pModelStock->Obtain_t(CTFileName(CTString("Models/Damaged.mdl"))); });
    EXPECT_THAT(strError, HasSubstr("Invalid model data"));
    EXPECT_THAT(strError, HasSubstr("Damaged.mdl"));
    EXPECT_EQ(_pModelStock->GetTotalCount(), 0);
  }
}

// Damage that loses only a part: a colour name for a bit the mask does not have, animation
// frames past the model's frames, a vertex form the old flags contradict.
TEST_F(ModelData, DamageThatLosesOnlyAPart)
{
  CModelData md;
  BuildBoxModel(md, modeltest::RichModel());
  md.md_ColorNames[31] = "Last";
  md.md_ColorNames[0] = "Colour0\x1B[2J\n";
  INDEX aiFrames[3] = {-1, 2, 9};
  md.SetFrames(0, 3, aiFrames);
  std::string strFile = Written(md);
  const size_t iNames = strFile.find("ICLN");
  const INDEX iBadBit = 32;
  memcpy(&strFile[iNames + 12], &iBadBit, 4);
  CModelData mdRead;
  con_strCapture = "";
  ASSERT_EQ(ReadFrom(mdRead, strFile), "");
  EXPECT_EQ(mdRead.md_ColorNames[0], "");
  EXPECT_EQ(mdRead.md_ColorNames[2], "Colour2");
  EXPECT_EQ(mdRead.md_ColorNames[31], "Last");
  EXPECT_EQ(std::vector<INDEX>(mdRead.ad_aAnims[0].oa_aiFrames, mdRead.ad_aAnims[0].oa_aiFrames + 3),
            (std::vector<INDEX>{0, 2, 2}));
  // the colour name is told, the file's bytes cleaned; the frames are moved quietly
  EXPECT_THAT(std::string(con_strCapture), HasSubstr("colour name \"Colour0\\x1B[2J\\x0A\" for bit 32 left out"));
  EXPECT_EQ(std::count(con_strCapture.str_String, con_strCapture.str_String + strlen(con_strCapture), '\n'), 1)
    << con_strCapture;

  // flags after the vertices that claim 16-bit ones for the 8-bit vertices before them
  BuildBoxModel(md, Cube());
  md.md_ulFlags = MF_COMPRESSED_16BIT | MF_FACE_FORWARD;
  CModelData mdOld;
  ASSERT_EQ(ReadFrom(mdOld, WrittenOld(md, 7)), "");
  EXPECT_EQ(mdOld.md_ulFlags, MF_FACE_FORWARD);
  EXPECT_EQ(mdOld.md_FrameVertices8.Count(), 16);
  EXPECT_NE(Written(mdOld).find("AFVX"), std::string::npos);
}

}  // namespace

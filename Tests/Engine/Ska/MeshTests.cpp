// Skeletal meshes: the data's own services, the mesh file written and read back, version-11
// files, damaged files, and welding. The same program runs the string table's cases
// (StringTableCases.cpp).

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using skatest::BuildBoxLod;
using skatest::BuildBoxMesh;
using skatest::BuildLod;
using skatest::BuildVertex;
using skatest::ID;
using skatest::LIT_SHADER;
using skatest::MANY_SHADER;
using skatest::MeshBytes;
using streamtest::Thrown;
using ::testing::HasSubstr;

namespace {

class Mesh : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    // every memory stream takes this much at once: the test meshes need a few kilobytes
    _ulMaxLenghtOfSavingFile = 1 << 20;
    ASSERT_TRUE(skatest::InstallTestShaders(streamtest::InstallDir(), ZE_ZTESTSHADER_LIB));
  }
  void SetUp() override { streamtest::CaptureConsole(); }
  void TearDown() override
  {
    _pMeshStock->FreeUnused();
    _pShaderStock->FreeUnused();
  }
};

// Reads a mesh from bytes as the stock would from "Models/Test.bm"; the message thrown, or "".
std::string ReadFrom(CMesh &msh, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  strm.strm_strName = "Models/Test.bm";
  msh.ser_FileName = CTString("Models/Test.bm");
  return Thrown([&] { msh.Read_t(&strm); });
}

MeshVertexWeight Weight(const MeshLOD &mlod, INDEX iMap, INDEX iEntry)
{
  return mlod.mlod_aWeightMaps[iMap].mwm_aVertexWeight[iEntry];
}

// ---------------------------------------------------------------- the data's services

TEST_F(Mesh, NormalizingWeights)
{
  // rows: vertex 0's weights as (map, weight), and what they become; vertex 1's weight 4 in map
  // 1 must not mix in and becomes 1
  const struct { std::vector<std::pair<INDEX, FLOAT>> aWeights; std::vector<FLOAT> afExpected; } aRows[] = {
    {{{0, 1.0f}, {1, 3.0f}}, {0.25f, 0.75f}},
    {{{0, 0.5f}}, {1.0f}},
    {{{0, 0.0f}, {1, 0.0f}}, {0.0f, 0.0f}},    // adding up to nothing: left as they are
    {{{0, 2.0f}, {1, -2.0f}}, {2.0f, -2.0f}},  // likewise
  };
  for (const auto &r : aRows) {
    std::vector<BuildVertex> abv(2);
    abv[0].bv_aWeights = r.aWeights;
    abv[1].bv_aWeights.push_back({1, 4.0f});
    MeshLOD mlod;
    BuildLod(mlod, abv, {}, {"NormA", "NormB"}, NULL);
    CMesh msh;
    msh.AddMeshLod(mlod);
    msh.NormalizeWeights();
    const MeshLOD &m = msh.msh_aMeshLODs[0];
    for (size_t i = 0; i < r.aWeights.size(); i++) {
      EXPECT_EQ(Weight(m, r.aWeights[i].first, 0).mww_fWeight, r.afExpected[i]) << r.aWeights[0].second << " " << i;
    }
    const INDEX iLast = m.mlod_aWeightMaps[1].mwm_aVertexWeight.Count() - 1;
    EXPECT_EQ(Weight(m, 1, iLast).mww_iVertex, 1);
    EXPECT_EQ(Weight(m, 1, iLast).mww_fWeight, 1.0f);
  }
}

TEST_F(Mesh, AddingAndRemovingLods)
{
  const MeshLOD mlodNew;
  EXPECT_EQ(mlodNew.mlod_fMaxDistance, -1.0f);
  EXPECT_EQ(mlodNew.mlod_ulFlags, 0u);
  EXPECT_STREQ(mlodNew.mlod_strSourceFile, "");

  // three LODs told apart by distance; the copy is independent of its source
  CMesh msh;
  MeshLOD mlod;
  BuildBoxLod(mlod);
  // a shader of no stock: giving it back only prints that it has no user
  CShader shUnstocked;
  CShader *pshShared = &shUnstocked;
  mlod.mlod_aSurfaces[0].msrf_pShader = pshShared;
  for (INDEX i = 0; i < 3; i++) {
    mlod.mlod_fMaxDistance = 10.0f * (i + 1);
    MeshLOD &mlodAdded = msh.AddMeshLod(mlod);
    EXPECT_EQ(&mlodAdded, &msh.msh_aMeshLODs[i]);
  }
  mlod.mlod_aVertices[0].x = 99.0f;
  mlod.mlod_aSurfaces[0].msrf_aTriangles[0].iVertex[0] = 5;
  mlod.mlod_aWeightMaps[0].mwm_aVertexWeight[0].mww_fWeight = 9.0f;
  const MeshLOD &mlodFirst = msh.msh_aMeshLODs[0];
  EXPECT_EQ(mlodFirst.mlod_aVertices[0].x, 1.0f);
  EXPECT_EQ(mlodFirst.mlod_aSurfaces[0].msrf_aTriangles[0].iVertex[0], 0);
  EXPECT_EQ(Weight(mlodFirst, 0, 0).mww_fWeight, 1.0f);
  EXPECT_EQ(mlodFirst.mlod_aSurfaces[0].msrf_pShader, pshShared);
  EXPECT_EQ(mlodFirst.mlod_aMorphMaps[0].mmp_aMorphMap.Count(), 12);

  // a LOD of the mesh itself is copied before the array moves
  msh.AddMeshLod(msh.msh_aMeshLODs[2]);
  ASSERT_EQ(msh.msh_aMeshLODs.Count(), 4);
  EXPECT_EQ(msh.msh_aMeshLODs[3].mlod_fMaxDistance, 30.0f);
  EXPECT_EQ(msh.msh_aMeshLODs[3].mlod_aVertices.Count(), 24);

  msh.RemoveMeshLod(&msh.msh_aMeshLODs[3]);
  msh.RemoveMeshLod(&msh.msh_aMeshLODs[1]);
  ASSERT_EQ(msh.msh_aMeshLODs.Count(), 2);
  EXPECT_EQ(msh.msh_aMeshLODs[0].mlod_fMaxDistance, 10.0f);
  EXPECT_EQ(msh.msh_aMeshLODs[1].mlod_fMaxDistance, 30.0f);
  msh.RemoveMeshLod(&msh.msh_aMeshLODs[0]);
  msh.RemoveMeshLod(&msh.msh_aMeshLODs[0]);
  EXPECT_EQ(msh.msh_aMeshLODs.Count(), 0);
}

TEST_F(Mesh, UsedMemoryCountsEveryArray)
{
  CMesh msh;
  const INDEX slEmpty = msh.GetUsedMemory();
  EXPECT_EQ(slEmpty, (INDEX)sizeof(CMesh));
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  // per LOD: 24 vertices and normals, 24 coordinates, 12 triangles, 3 + 12 shader parameters,
  // 24 + 12 weights, 12 morphs
  const INDEX slLod = sizeof(MeshLOD) + 24 * 32 + sizeof(MeshUVMap) + 24 * 8 + 2 * sizeof(MeshSurface) +
                      12 * 12 + 15 * 4 + 2 * sizeof(MeshWeightMap) + 36 * 8 + sizeof(MeshMorphMap) + 12 * 32;
  EXPECT_EQ(msh.GetUsedMemory(), slEmpty + 2 * slLod);
}

template<class Type>
std::vector<Type> Values(const CStaticArray<Type> &a)
{
  std::vector<Type> av;
  for (INDEX i = 0; i < a.Count(); i++) {
    av.push_back(a[i]);
  }
  return av;
}

template<class Type>
void SetValues(CStaticArray<Type> &a, const std::vector<Type> &av)
{
  a.Clear();
  a.New((INDEX)av.size());
  for (INDEX i = 0; i < a.Count(); i++) {
    a[i] = av[i];
  }
}

TEST_F(Mesh, ChangingASurfaceShader)
{
  // rows: the shader, then the parameters a surface with textures 5, 6, no colours and floats
  // 1, 2, 3 ends with; arrays grow to the description's counts and never shrink
  const struct {
    const char *strShader;
    std::vector<INDEX> aiTextures, aiUVMaps;
    std::vector<ULONG> acolColors;
    std::vector<FLOAT> afFloats;
  } aRows[] = {
    {MANY_SHADER, {5, 6, -1}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {1, 2, 3, 0, 0}},
    {LIT_SHADER, {5, 6}, {0}, {0xFFFFFFFF}, {1, 2, 3}},
  };
  for (const auto &r : aRows) {
    MeshSurface msrf;
    ShaderParams &sp = msrf.msrf_ShaderParams;
    SetValues<INDEX>(sp.sp_aiTextureIDs, {5, 6});
    SetValues<FLOAT>(sp.sp_afFloats, {1, 2, 3});
    sp.sp_ulFlags = 9;
    ChangeSurfaceShader_t(msrf, r.strShader);
    ASSERT_NE(msrf.msrf_pShader, (CShader *)NULL);
    EXPECT_STREQ(msrf.msrf_pShader->GetName(), CTFileName::convertFromWin32(r.strShader));
    EXPECT_EQ(Values(sp.sp_aiTextureIDs), r.aiTextures) << r.strShader;
    EXPECT_EQ(Values(sp.sp_aiTexCoordsIndex), r.aiUVMaps) << r.strShader;
    EXPECT_EQ(Values(sp.sp_acolColors), r.acolColors) << r.strShader;
    EXPECT_EQ(Values(sp.sp_afFloats), r.afFloats) << r.strShader;
    EXPECT_EQ(sp.sp_ulFlags, 9u);

    // a shader that cannot be had changes nothing; a new one gives the old one back
    CShader *pshOld = msrf.msrf_pShader;
    EXPECT_THAT(Thrown([&] { ChangeSurfaceShader_t(msrf, "Shaders\\Missing.sha"); }), HasSubstr("Missing.sha"));
    EXPECT_EQ(msrf.msrf_pShader, pshOld);
    EXPECT_EQ(Values(sp.sp_aiTextureIDs), r.aiTextures);
    EXPECT_EQ(Values(sp.sp_afFloats), r.afFloats);
    ChangeSurfaceShader_t(msrf, r.strShader == LIT_SHADER ? MANY_SHADER : LIT_SHADER);
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 1);
    EXPECT_EQ(Values(sp.sp_afFloats), std::vector<FLOAT>({1, 2, 3, 0, 0}));
    _pShaderStock->Release(msrf.msrf_pShader);
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 0);
  }
}

// The path of the test shader library as the stock's shaders open it.
std::string LibraryPath(void)
{
  return streamtest::InstallDir() + "Bin/libZTestShader.so";
}

bool IsLoaded(const std::string &strPath)
{
  void *pvHandle = dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (pvHandle != NULL) {
    dlclose(pvHandle);
  }
  return pvHandle != NULL;
}

TEST_F(Mesh, ShadersAreGivenBack)
{
  {
    CMesh msh;
    BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 2);
    EXPECT_EQ(msh.msh_aMeshLODs[1].mlod_aSurfaces[1].msrf_pShader->GetUsedCount(), 2);
    msh.Clear();
    EXPECT_EQ(msh.msh_aMeshLODs.Count(), 0);
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 0);
    EXPECT_FALSE(IsLoaded(LibraryPath()));
  }

  // a mesh of the stock: its last release deletes it, and its shaders go with it
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  restest::WriteInstallFile("Models/Box.bm", "");
  msh.Save_t(CTFileName(CTString("Models/Box.bm")));
  msh.Clear();
  CMesh *pmsh = _pMeshStock->Obtain_t(CTFileName(CTString("Models/Box.bm")));
  EXPECT_EQ(_pMeshStock->Obtain_t(CTFileName(CTString("Models/Box.bm"))), pmsh);
  EXPECT_EQ(_pShaderStock->GetTotalCount(), 2);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
  _pMeshStock->Release(pmsh);
  EXPECT_EQ(_pShaderStock->GetTotalCount(), 2);
  _pMeshStock->Release(pmsh);
  EXPECT_EQ(_pMeshStock->GetTotalCount(), 0);
  EXPECT_EQ(_pShaderStock->GetTotalCount(), 0);
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

// ---------------------------------------------------------------- the file

TEST_F(Mesh, FileWritesReadsAndWritesTheSame)
{
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  const std::string strFile = MeshBytes(msh);
  ASSERT_EQ(strFile.substr(0, 4), "MESH");
  const skatest::MeshFileMap mfm = skatest::MapMeshFile(strFile);
  EXPECT_TRUE(mfm.mfm_bComplete);
  int32_t iVersion;
  memcpy(&iVersion, strFile.data() + 4, 4);
  EXPECT_EQ(iVersion, 12);
  // the surfaces store their shaders' counts; texture ID -1, ZTS_Many's second, as ""
  EXPECT_EQ(mfm.Count("textures"), 4u);
  int32_t ctTextures, ctFloats, ctNameLength;
  memcpy(&ctTextures, strFile.data() + mfm.At("textures", 1), 4);
  memcpy(&ctFloats, strFile.data() + mfm.At("floats", 1), 4);
  memcpy(&ctNameLength, strFile.data() + mfm.At("texture", 2), 4);
  EXPECT_EQ(ctTextures, 3);
  EXPECT_EQ(ctFloats, 5);
  EXPECT_EQ(ctNameLength, 0);

  CMesh mshRead;
  ASSERT_EQ(ReadFrom(mshRead, strFile), "");
  EXPECT_EQ(MeshBytes(mshRead), strFile);
  ASSERT_EQ(mshRead.msh_aMeshLODs.Count(), 2);
  const MeshLOD &mlod = mshRead.msh_aMeshLODs[1];
  EXPECT_EQ(mlod.mlod_ulFlags, 7u);
  EXPECT_EQ(mlod.mlod_fMaxDistance, 50.0f);
  EXPECT_STREQ(mlod.mlod_strSourceFile, "Models/Box.lwo");
  EXPECT_EQ(mlod.mlod_aSurfaces[1].msrf_iSurfaceID, ID("lid"));
  EXPECT_EQ(mlod.mlod_aWeightMaps[1].mwm_iID, ID("BoxBoneHigh"));
  EXPECT_EQ(mlod.mlod_aMorphMaps[0].mmp_iID, ID("BoxSquash"));
  EXPECT_TRUE(mlod.mlod_aMorphMaps[0].mmp_bRelative);
  EXPECT_EQ(mlod.mlod_aSurfaces[0].msrf_pShader, msh.msh_aMeshLODs[1].mlod_aSurfaces[0].msrf_pShader);
  const ShaderParams &sp = mlod.mlod_aSurfaces[1].msrf_ShaderParams;
  EXPECT_EQ(Values(sp.sp_aiTextureIDs), std::vector<INDEX>({ID("Box.tex"), -1, ID("Box.tex")}));
  EXPECT_EQ(Values(sp.sp_acolColors), std::vector<ULONG>({0x11223300, 0x11223301}));
  EXPECT_EQ(sp.sp_afFloats[4], 4.5f);
  EXPECT_EQ(sp.sp_ulFlags, 2u);

  // read again, the LODs are appended
  CTMemoryStream strm((void *)strFile.data(), (SLONG)strFile.size(), CTStream::OPENMODE_READ);
  mshRead.Read_t(&strm);
  EXPECT_EQ(mshRead.msh_aMeshLODs.Count(), 4);
}

TEST_F(Mesh, LodFlagsAndVersions)
{
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  const std::string strV12 = MeshBytes(msh);
  const skatest::MeshFileMap mfm = skatest::MapMeshFile(strV12);
  const size_t iFlags = mfm.At("flags");
  // rows: version, the first LOD's flags word, what it loads as
  const struct { int32_t iVersion; uint32_t ulStored, ulLoaded; } aRows[] = {
    {11, 7, 0}, {12, 7, 7}, {12, 0xCDCDCDCD, 0}, {11, 0xCDCDCDCD, 0},
  };
  for (const auto &r : aRows) {
    std::string str = strV12;
    skatest::PutInt(str, iFlags, (int32_t)r.ulStored);
    if (r.iVersion == 11) {
      str = skatest::AsVersion11(str);
    }
    CMesh mshRead;
    ASSERT_EQ(ReadFrom(mshRead, str), "") << r.iVersion;
    EXPECT_EQ(mshRead.msh_aMeshLODs[0].mlod_ulFlags, r.ulLoaded) << r.iVersion << " " << r.ulStored;
    // a file read from version 11 writes as 12, its flags 0
    if (r.iVersion == 11 && r.ulStored == 7) {
      // the second LOD's flags 7 are dropped as well, and the surfaces have no shader flags:
      // everything but those flags reads as it was written
      std::string strExpected = strV12;
      skatest::PutInt(strExpected, iFlags, 0);
      skatest::PutInt(strExpected, mfm.At("flags", 1), 0);
      for (size_t i = 0; i < mfm.Count("shaderflags"); i++) {
        skatest::PutInt(strExpected, mfm.At("shaderflags", i), 0);
      }
      EXPECT_EQ(MeshBytes(mshRead), strExpected);
    }
  }
}

TEST_F(Mesh, LodWithoutVerticesKeepsNamedUVMaps)
{
  CMesh msh;
  MeshLOD mlodNew;
  MeshLOD &mlod = msh.AddMeshLod(mlodNew);
  mlod.mlod_aUVMaps.New(2);
  mlod.mlod_aUVMaps[0].muv_iID = ID("FirstUV");
  mlod.mlod_aUVMaps[1].muv_iID = ID("SecondUV");
  CMesh mshRead;
  ASSERT_EQ(ReadFrom(mshRead, MeshBytes(msh)), "");
  const MeshLOD &mlodRead = mshRead.msh_aMeshLODs[0];
  EXPECT_EQ(mlodRead.mlod_aVertices.Count(), 0);
  ASSERT_EQ(mlodRead.mlod_aUVMaps.Count(), 2);
  EXPECT_EQ(mlodRead.mlod_aUVMaps[0].muv_iID, ID("FirstUV"));
  EXPECT_EQ(mlodRead.mlod_aUVMaps[1].muv_iID, ID("SecondUV"));
  EXPECT_EQ(mlodRead.mlod_aUVMaps[1].muv_aTexCoords.Count(), 0);
}

TEST_F(Mesh, VersionsAndLodCounts)
{
  CMesh msh;
  BuildBoxMesh(msh);
  const std::string strFile = MeshBytes(msh);
  // rows: version, LOD count, the message or "", LODs read
  const struct { int32_t iVersion, ctLods; const char *strError; INDEX ctRead; } aRows[] = {
    {13, 2, "File 'Models/Test.bm'.\nInvalid Mesh file version.\nExpected Ver \"12\" but found \"13\"\n", 0},
    {10, 2, "File 'Models/Test.bm'.\nInvalid Mesh file version.\nExpected Ver \"12\" but found \"10\"\n", 0},
    {12, 0, "", 0},
    {12, -5, "", 0},
    {12, 1, "", 1},
  };
  for (const auto &r : aRows) {
    std::string str = strFile;
    skatest::PutInt(str, 4, r.iVersion);
    skatest::PutInt(str, 8, r.ctLods);
    CMesh mshRead;
    EXPECT_EQ(ReadFrom(mshRead, str), r.strError) << r.iVersion << " " << r.ctLods;
    EXPECT_EQ(mshRead.msh_aMeshLODs.Count(), r.ctRead);
  }
  CMesh mshRead;
  EXPECT_THAT(ReadFrom(mshRead, "MESX" + strFile.substr(4)), HasSubstr("Expected ID \"MESH\" but found \"MESX\""));
}

TEST_F(Mesh, ShaderCountsMustMatch)
{
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  const std::string strFile = MeshBytes(msh);
  const skatest::MeshFileMap mfm = skatest::MapMeshFile(strFile);
  msh.Clear();
  // rows: counts of ZTS_Many's surface patched (its parameters stay: the counts are checked
  // before them), and the message; the first mismatch in the order of the file is told
  const struct { std::vector<std::pair<const char *, int32_t>> aPatches; const char *strError; } aRows[] = {
    {{{"textures", 2}}, "File 'Models/Test.bm'\nWrong texture count 2"},
    {{{"uvs", 1}}, "File 'Models/Test.bm'\nWrong uvmaps count 1"},
    {{{"colors", 3}}, "File 'Models/Test.bm'\nWrong colors count 3"},
    {{{"floats", 0}}, "File 'Models/Test.bm'\nWrong floats count 0"},
    {{{"floats", 4}, {"textures", 1}}, "File 'Models/Test.bm'\nWrong texture count 1"},
    {{{"floats", 4}, {"colors", 0}}, "File 'Models/Test.bm'\nWrong colors count 0"},
  };
  for (const auto &r : aRows) {
    std::string str = strFile;
    for (const auto &p : r.aPatches) {
      skatest::PutInt(str, mfm.At(p.first, 1), p.second);
    }
    CMesh mshRead;
    EXPECT_EQ(ReadFrom(mshRead, str), r.strError);
    // the mesh keeps what it read so far, with its shader references
    EXPECT_EQ(mshRead.msh_aMeshLODs.Count(), 1);
  }
  EXPECT_EQ(_pShaderStock->GetTotalCount(), 0);
}

TEST_F(Mesh, MissingShaderIsPrintedAndTheRestLoads)
{
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  std::string str = MeshBytes(msh);
  const skatest::MeshFileMap mfm = skatest::MapMeshFile(str);
  // LOD 0's ZTS_Many surface names a shader that is not there, of the same length
  const size_t iName = mfm.At("shaderfile", 1) + 4;
  ASSERT_EQ(str.substr(iName, 21), "Shaders/ZTestMany.sha");
  str.replace(iName, 21, "Shaders/ZTestMiss.sha");

  CMesh mshRead;
  ASSERT_EQ(ReadFrom(mshRead, str), "");
  std::string strMessage;
  try {
    _pShaderStock->Obtain_t(CTFileName(CTString("Shaders/ZTestMiss.sha")));
  } catch (char *strError) {
    strMessage = strError;
  }
  ASSERT_NE(strMessage, "");
  EXPECT_THAT((const char *)con_strCapture, HasSubstr(strMessage + "\n"));
  const MeshSurface &msrf = mshRead.msh_aMeshLODs[0].mlod_aSurfaces[1];
  EXPECT_EQ(msrf.msrf_pShader, (CShader *)NULL);
  EXPECT_EQ(msrf.msrf_ShaderParams.sp_aiTextureIDs.Count(), 0);
  EXPECT_EQ(msrf.msrf_ShaderParams.sp_afFloats.Count(), 0);
  EXPECT_EQ(msrf.msrf_ShaderParams.sp_ulFlags, 0u);
  EXPECT_EQ(msrf.msrf_aTriangles.Count(), 6);
  EXPECT_NE(mshRead.msh_aMeshLODs[0].mlod_aSurfaces[0].msrf_pShader, (CShader *)NULL);
  EXPECT_NE(mshRead.msh_aMeshLODs[1].mlod_aSurfaces[1].msrf_pShader, (CShader *)NULL);
  EXPECT_EQ(mshRead.msh_aMeshLODs[1].mlod_aMorphMaps[0].mmp_aMorphMap.Count(), 12);
}

// Obtains a mesh file written with these bytes through the stock; the message thrown, or "".
std::string ObtainFrom(const std::string &strData)
{
  static const bool bDirMade = (restest::WriteInstallFile("Models/Damaged.bm", ""), true);
  (void)bDirMade;
  streamtest::WriteFile(streamtest::InstallDir() + "Models/Damaged.bm", strData);
  return Thrown([] {
    CMesh *pmsh = _pMeshStock->Obtain_t(CTFileName(CTString("Models/Damaged.bm")));
    _pMeshStock->Release(pmsh);
  });
}

TEST_F(Mesh, DamagedFilesThrowAndLeaveNothingStocked)
{
  CMesh msh;
  BuildBoxMesh(msh, LIT_SHADER, MANY_SHADER);
  const std::string strFile = MeshBytes(msh);
  const skatest::MeshFileMap mfm = skatest::MapMeshFile(strFile);
  ASSERT_EQ(ObtainFrom(strFile), "");
  msh.Clear();
  ASSERT_EQ(_pMeshStock->GetTotalCount(), 0);

  // rows: the field patched (its first occurrence) and its new value; every one is damage
  const struct { const char *strField; int32_t iValue; } aRows[] = {
    {"lods", 0x7FFFFFFF},
    {"vertices", -1}, {"vertices", 1000000},
    {"uvmaps", -1}, {"uvmaps", 100},
    {"surfaces", -2}, {"surfaces", 1000000},
    {"first", -1}, {"count", -1}, {"first", 13}, {"count", 25}, {"first", 0x7FFFFFF0},  // 12 of 24 vertices
    {"triangles", -1}, {"triangles", 1000000},
    {"triangle", 12}, {"triangle", -1},          // surface 0 has 12 vertices
    {"weightmaps", -1}, {"weightmaps", 1000000}, {"weights", -3}, {"weights", 1000000},
    {"weight", 24}, {"weight", -1},
    {"morphmaps", -1}, {"morphmaps", 1000000}, {"morphs", -1}, {"morphs", 1000000},
    {"morph", 24}, {"morph", -1},
    {"textures", -1}, {"uvs", 1000000}, {"colors", -1}, {"floats", 0x40000000},
  };
  for (const auto &r : aRows) {
    std::string str = strFile;
    skatest::PutInt(str, mfm.At(r.strField), r.iValue);
    EXPECT_EQ(ObtainFrom(str), "File 'Models/Damaged.bm'\nInvalid mesh data") << r.strField << " " << r.iValue;
    EXPECT_EQ(_pMeshStock->GetTotalCount(), 0) << r.strField;
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 0) << r.strField;
  }

  // a file cut anywhere throws the reader's message or the stream's
  for (size_t ctBytes = 0; ctBytes < strFile.size(); ctBytes += 1 + ctBytes / 7) {
    const std::string strError = ObtainFrom(strFile.substr(0, ctBytes));
    EXPECT_TRUE(strError.find("Invalid mesh data") != std::string::npos ||
                strError.find("Cannot read") != std::string::npos) << ctBytes << ": " << strError;
    EXPECT_EQ(_pMeshStock->GetTotalCount(), 0) << ctBytes;
    EXPECT_EQ(_pShaderStock->GetTotalCount(), 0) << ctBytes;
  }
}

// ---------------------------------------------------------------- welding

// A cube of 24 vertices on one surface, each corner three times.
std::vector<BuildVertex> CubeCorners(std::vector<std::vector<MeshTriangle>> &aatri, bool bSameNormals)
{
  std::vector<BuildVertex> abv = skatest::BoxVertices(aatri, false);
  for (BuildVertex &bv : abv) {
    bv.bv_aWeights.clear();
    bv.bv_bMorphed = false;
    bv.bv_tc = {0.0f, 0.0f};
    if (bSameNormals) {
      // one normal per corner, pointing away from the centre
      const FLOAT fLen = std::sqrt(3.0f);
      bv.bv_mn = {bv.bv_mv.x / fLen, bv.bv_mv.y / fLen, bv.bv_mv.z / fLen, 0.0f};
    }
  }
  return abv;
}

// Every triangle corner of the LOD as its position, surface by surface, through the range.
std::vector<std::vector<float>> TriangleCorners(const MeshLOD &mlod)
{
  std::vector<std::vector<float>> aa;
  for (INDEX iSrf = 0; iSrf < mlod.mlod_aSurfaces.Count(); iSrf++) {
    const MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
    for (INDEX iTri = 0; iTri < msrf.msrf_aTriangles.Count(); iTri++) {
      for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
        const INDEX iVertex = msrf.msrf_aTriangles[iTri].iVertex[iCorner];
        EXPECT_GE(iVertex, 0);
        EXPECT_LT(iVertex, msrf.msrf_ctVertices) << "surface " << iSrf;
        const MeshVertex &mv = mlod.mlod_aVertices[msrf.msrf_iFirstVertex + iVertex];
        aa.push_back({(float)iSrf, mv.x, mv.y, mv.z});
      }
    }
  }
  return aa;
}

TEST_F(Mesh, WeldingACube)
{
  // rows: the corners' normals shared, the vertices left
  const struct { bool bSameNormals; INDEX ctExpected; } aRows[] = {{false, 24}, {true, 8}};
  for (const auto &r : aRows) {
    std::vector<std::vector<MeshTriangle>> aatri;
    const std::vector<BuildVertex> abv = CubeCorners(aatri, r.bSameNormals);
    MeshLOD mlod;
    BuildLod(mlod, abv, aatri, {}, NULL);
    const std::vector<std::vector<float>> aaBefore = TriangleCorners(mlod);
    CMesh msh;
    msh.OptimizeLod(mlod);
    EXPECT_EQ(mlod.mlod_aVertices.Count(), r.ctExpected);
    EXPECT_EQ(mlod.mlod_aNormals.Count(), r.ctExpected);
    EXPECT_EQ(mlod.mlod_aUVMaps[0].muv_aTexCoords.Count(), r.ctExpected);
    EXPECT_EQ(mlod.mlod_aSurfaces[0].msrf_iFirstVertex, 0);
    EXPECT_EQ(mlod.mlod_aSurfaces[0].msrf_ctVertices, r.ctExpected);
    // the triangles still reach the same corners
    EXPECT_EQ(TriangleCorners(mlod), aaBefore);
    // welding again changes nothing
    msh.OptimizeLod(mlod);
    EXPECT_EQ(mlod.mlod_aVertices.Count(), r.ctExpected);
    EXPECT_EQ(TriangleCorners(mlod), aaBefore);
  }
}

TEST_F(Mesh, WeldingKeepsApartWhatDiffers)
{
  // two equal vertices that weld, then a pair told apart by each difference in turn
  struct Row { const char *strWhat; void (*pfnChange)(std::vector<BuildVertex> &, std::vector<std::vector<MeshTriangle>> &); };
  const Row aRows[] = {
    {"nothing", [](std::vector<BuildVertex> &, std::vector<std::vector<MeshTriangle>> &) {}},
    {"surface", [](std::vector<BuildVertex> &, std::vector<std::vector<MeshTriangle>> &aatri) {
       aatri.push_back({{{3, 4, 5}}});
     }},
    {"weight in the last bit", [](std::vector<BuildVertex> &abv, std::vector<std::vector<MeshTriangle>> &) {
       abv[3].bv_aWeights[0].second = std::nextafter(0.5f, 1.0f);
     }},
    {"weight count", [](std::vector<BuildVertex> &abv, std::vector<std::vector<MeshTriangle>> &) {
       abv[3].bv_aWeights.push_back({1, 0.5f});
     }},
    {"morph", [](std::vector<BuildVertex> &abv, std::vector<std::vector<MeshTriangle>> &) {
       abv[3].bv_mvm.mvm_nz = 1.0f;
     }},
    {"uv", [](std::vector<BuildVertex> &abv, std::vector<std::vector<MeshTriangle>> &) {
       abv[3].bv_tc.v = std::nextafter(0.0f, 1.0f);
     }},
    {"normal", [](std::vector<BuildVertex> &abv, std::vector<std::vector<MeshTriangle>> &) {
       abv[3].bv_mn.nx = -0.0001f;
     }},
  };
  for (const Row &r : aRows) {
    // vertices 0 and 3 are equal in everything, 1, 2, 4 and 5 all differ
    std::vector<BuildVertex> abv(6);
    for (INDEX i = 0; i < 6; i++) {
      abv[i].bv_mv = {(FLOAT)(i % 3), 0.0f, 0.0f, 0.0f};
      abv[i].bv_mn = {0.0f, 1.0f, 0.0f, 0.0f};
      abv[i].bv_tc = {0.0f, 0.0f};
      abv[i].bv_aWeights.push_back({0, 0.5f});
      abv[i].bv_bMorphed = true;
      abv[i].bv_mvm = {0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    }
    abv[4].bv_mv.y = 1.0f;
    abv[5].bv_mv.y = 2.0f;
    std::vector<std::vector<MeshTriangle>> aatri = {{{{0, 1, 2}}, {{3, 4, 5}}}};
    r.pfnChange(abv, aatri);
    if (aatri.size() > 1) {
      aatri[0].pop_back();
    }
    MeshLOD mlod;
    BuildLod(mlod, abv, aatri, {"WeldA", "WeldB"}, "WeldMorph");
    CMesh msh;
    msh.OptimizeLod(mlod);
    EXPECT_EQ(mlod.mlod_aVertices.Count(), std::string(r.strWhat) == "nothing" ? 5 : 6) << r.strWhat;
  }
}

TEST_F(Mesh, WeldingPutsSurfacesInBlocks)
{
  MeshLOD mlod;
  // a vertex no triangle uses, which sorts after both surfaces and is kept
  std::vector<std::vector<MeshTriangle>> aatri;
  std::vector<BuildVertex> abv = skatest::BoxVertices(aatri, true);
  BuildVertex bvLoose = abv[0];
  bvLoose.bv_mv.y = -100.0f;
  abv.push_back(bvLoose);
  // surface 1's triangles first in the array: the order of surfaces, not of vertices, rules
  std::swap(aatri[0], aatri[1]);
  aatri.push_back({});
  BuildLod(mlod, abv, aatri, {"BoxBoneLow", "BoxBoneHigh"}, "BoxSquash");
  const std::vector<std::vector<float>> aaBefore = TriangleCorners(mlod);
  CMesh msh;
  msh.OptimizeLod(mlod);

  ASSERT_EQ(mlod.mlod_aVertices.Count(), 25);
  const MeshSurface &msrf0 = mlod.mlod_aSurfaces[0];
  const MeshSurface &msrf1 = mlod.mlod_aSurfaces[1];
  EXPECT_EQ(msrf0.msrf_iFirstVertex, 0);
  EXPECT_EQ(msrf0.msrf_ctVertices, 12);
  EXPECT_EQ(msrf1.msrf_iFirstVertex, 12);
  EXPECT_EQ(msrf1.msrf_ctVertices, 12);
  EXPECT_EQ(mlod.mlod_aSurfaces[2].msrf_iFirstVertex, 0);
  EXPECT_EQ(mlod.mlod_aSurfaces[2].msrf_ctVertices, 0);
  EXPECT_EQ(mlod.mlod_aVertices[24].y, -100.0f);
  EXPECT_EQ(TriangleCorners(mlod), aaBefore);

  // weights, morphs and coordinates follow their vertices; morphs lose their fourth value
  for (INDEX iNew = 0; iNew < 25; iNew++) {
    const MeshVertex &mv = mlod.mlod_aVertices[iNew];
    const MeshNormal &mn = mlod.mlod_aNormals[iNew];
    INDEX iOld = -1;
    for (INDEX i = 0; i < 25; i++) {
      if (abv[i].bv_mv.x == mv.x && abv[i].bv_mv.y == mv.y && abv[i].bv_mv.z == mv.z && abv[i].bv_mn.nx == mn.nx &&
          abv[i].bv_mn.ny == mn.ny && abv[i].bv_mn.nz == mn.nz) {
        iOld = i;
      }
    }
    ASSERT_GE(iOld, 0) << iNew;
    const BuildVertex &bv = abv[iOld];
    EXPECT_EQ(mlod.mlod_aUVMaps[0].muv_aTexCoords[iNew].u, bv.bv_tc.u);
    EXPECT_EQ(mlod.mlod_aUVMaps[0].muv_aTexCoords[iNew].v, bv.bv_tc.v);
    std::vector<std::pair<INDEX, FLOAT>> aWeights;
    for (INDEX iMap = 0; iMap < 2; iMap++) {
      const MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
      for (INDEX i = 0; i < mwm.mwm_aVertexWeight.Count(); i++) {
        if (mwm.mwm_aVertexWeight[i].mww_iVertex == iNew) {
          aWeights.push_back({iMap, mwm.mwm_aVertexWeight[i].mww_fWeight});
        }
      }
    }
    EXPECT_EQ(aWeights, bv.bv_aWeights) << iNew;
    const MeshMorphMap &mmp = mlod.mlod_aMorphMaps[0];
    INDEX ctMorphs = 0;
    for (INDEX i = 0; i < mmp.mmp_aMorphMap.Count(); i++) {
      const MeshVertexMorph &mvm = mmp.mmp_aMorphMap[i];
      if (mvm.mvm_iVertex == iNew) {
        ctMorphs++;
        EXPECT_EQ(mvm.mvm_y, bv.bv_mvm.mvm_y);
        EXPECT_EQ(mvm.mvm_dummy, 0.0f);
      }
    }
    EXPECT_EQ(ctMorphs, bv.bv_bMorphed ? 1 : 0) << iNew;
  }
  // the maps list their entries in new vertex order
  for (INDEX i = 1; i < mlod.mlod_aWeightMaps[1].mwm_aVertexWeight.Count(); i++) {
    EXPECT_LT(Weight(mlod, 1, i - 1).mww_iVertex, Weight(mlod, 1, i).mww_iVertex);
  }
  EXPECT_EQ(mlod.mlod_aMorphMaps[0].mmp_iID, ID("BoxSquash"));
  EXPECT_TRUE(mlod.mlod_aMorphMaps[0].mmp_bRelative);
}

TEST_F(Mesh, WeldingReordersWeightEntries)
{
  // vertex 9 sorts first (lowest y), 0 second, 5 third; map 0 lists 5 before 9
  std::vector<BuildVertex> abv(10);
  for (INDEX i = 0; i < 10; i++) {
    abv[i].bv_mv = {0.0f, 10.0f + i, 0.0f, 0.0f};
  }
  abv[9].bv_mv.y = 0.0f;
  abv[0].bv_mv.y = 1.0f;
  abv[5].bv_mv.y = 2.0f;
  abv[5].bv_aWeights.push_back({0, 0.25f});
  abv[9].bv_aWeights.push_back({0, 0.75f});
  std::vector<std::vector<MeshTriangle>> aatri(1);
  for (INDEX i = 1; i + 1 < 10; i++) {
    aatri[0].push_back({{0, i, i + 1}});
  }
  MeshLOD mlod;
  BuildLod(mlod, abv, aatri, {"Reordered"}, NULL);
  ASSERT_EQ(Weight(mlod, 0, 0).mww_iVertex, 5);
  CMesh msh;
  msh.OptimizeLod(mlod);
  ASSERT_EQ(mlod.mlod_aWeightMaps[0].mwm_aVertexWeight.Count(), 2);
  EXPECT_EQ(Weight(mlod, 0, 0).mww_iVertex, 0);
  EXPECT_EQ(Weight(mlod, 0, 0).mww_fWeight, 0.75f);
  EXPECT_EQ(Weight(mlod, 0, 1).mww_iVertex, 2);
  EXPECT_EQ(Weight(mlod, 0, 1).mww_fWeight, 0.25f);
}

TEST_F(Mesh, WeldingALodWithoutVertices)
{
  MeshLOD mlod;
  mlod.mlod_aUVMaps.New(1);
  mlod.mlod_aUVMaps[0].muv_iID = ID("Empty");
  mlod.mlod_aSurfaces.New(1);
  mlod.mlod_aSurfaces[0].msrf_iFirstVertex = 3;
  mlod.mlod_aSurfaces[0].msrf_ctVertices = 4;
  CMesh msh;
  msh.AddMeshLod(mlod);
  const std::string strBefore = MeshBytes(msh);
  msh.Optimize();
  EXPECT_EQ(MeshBytes(msh), strBefore);
}

}  // namespace

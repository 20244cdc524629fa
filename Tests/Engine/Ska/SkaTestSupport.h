#pragma once
// What the skeletal tests and fuzz seeds share: builders of a mesh, skeletons and an animation
// set, the files model scripts name, and a reader of mesh file bytes
// that tells where each field lies, so that tests can patch files into older versions or damage
// them field by field. It uses the engine alone, so that seed programs take it too.

#include <Engine/Base/Stream.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace skatest {

inline INDEX ID(const char *strName)
{
  return ska_GetIDFromStringTable(CTString(strName));
}

// ---------------------------------------------------------------- shaders

// The test shader library's two shaders: ZTS_Lit takes 1 texture, 1 UV map, 1 colour and no
// floats; ZTS_Many 3 textures, 2 UV maps, 2 colours and 5 floats.
static const char *const LIT_SHADER = "Shaders\\ZTestLit.sha";
static const char *const MANY_SHADER = "Shaders\\ZTestMany.sha";

// Lays the test shader library (the built file given) out in the installation directory's Bin/
// and writes both shaders' definitions beside it; false when that fails.
inline bool InstallTestShaders(const std::string &strInstallDir, const char *strLibrary)
{
  const std::string strCommand = "mkdir -p '" + strInstallDir + "Bin' '" + strInstallDir + "Shaders' && cp '" +
                                 strLibrary + "' '" + strInstallDir + "Bin/libZTestShader.so'";
  if (system(strCommand.c_str()) != 0) {
    return false;
  }
  for (const char *strShader : {"Lit", "Many"}) {
    std::ofstream f(strInstallDir + "Shaders/ZTest" + strShader + ".sha", std::ios::binary);
    f << "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_" << strShader << "\nInfo: ZTS_" << strShader << "Desc\n";
  }
  return true;
}

// ---------------------------------------------------------------- building meshes

// One vertex as a modelling tool hands it over, with its weights (map, weight) and its morph.
struct BuildVertex {
  MeshVertex bv_mv;
  MeshNormal bv_mn;
  MeshTexCoord bv_tc;
  std::vector<std::pair<INDEX, FLOAT>> bv_aWeights;
  bool bv_bMorphed = false;
  MeshVertexMorph bv_mvm = {};
};

// A LOD of the given vertices: triangles per surface index the vertex list directly, as a
// converter leaves them; one UV map, the weight and morph maps named, in that order.
inline void BuildLod(MeshLOD &mlod, const std::vector<BuildVertex> &abv,
                     const std::vector<std::vector<MeshTriangle>> &aatriSurfaces,
                     const std::vector<const char *> &astrWeightMaps, const char *strMorphMap)
{
  const INDEX ctVertices = (INDEX)abv.size();
  mlod.mlod_aVertices.New(ctVertices);
  mlod.mlod_aNormals.New(ctVertices);
  mlod.mlod_aUVMaps.New(1);
  mlod.mlod_aUVMaps[0].muv_iID = ID("Texture");
  mlod.mlod_aUVMaps[0].muv_aTexCoords.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    mlod.mlod_aVertices[i] = abv[i].bv_mv;
    mlod.mlod_aNormals[i] = abv[i].bv_mn;
    mlod.mlod_aUVMaps[0].muv_aTexCoords[i] = abv[i].bv_tc;
  }
  mlod.mlod_aSurfaces.New((INDEX)aatriSurfaces.size());
  for (INDEX iSrf = 0; iSrf < (INDEX)aatriSurfaces.size(); iSrf++) {
    MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
    msrf.msrf_iSurfaceID = ID(iSrf == 0 ? "Body" : "Lid");
    msrf.msrf_ctVertices = ctVertices;
    msrf.msrf_aTriangles.New((INDEX)aatriSurfaces[iSrf].size());
    for (INDEX i = 0; i < msrf.msrf_aTriangles.Count(); i++) {
      msrf.msrf_aTriangles[i] = aatriSurfaces[iSrf][i];
    }
  }
  mlod.mlod_aWeightMaps.New((INDEX)astrWeightMaps.size());
  for (INDEX iMap = 0; iMap < (INDEX)astrWeightMaps.size(); iMap++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
    mwm.mwm_iID = ID(astrWeightMaps[iMap]);
    std::vector<MeshVertexWeight> amww;
    for (INDEX i = 0; i < ctVertices; i++) {
      for (const auto &w : abv[i].bv_aWeights) {
        if (w.first == iMap) {
          amww.push_back({i, w.second});
        }
      }
    }
    mwm.mwm_aVertexWeight.New((INDEX)amww.size());
    for (INDEX i = 0; i < (INDEX)amww.size(); i++) {
      mwm.mwm_aVertexWeight[i] = amww[i];
    }
  }
  if (strMorphMap == NULL) {
    return;
  }
  mlod.mlod_aMorphMaps.New(1);
  MeshMorphMap &mmp = mlod.mlod_aMorphMaps[0];
  mmp.mmp_iID = ID(strMorphMap);
  mmp.mmp_bRelative = TRUE;
  std::vector<MeshVertexMorph> amvm;
  for (INDEX i = 0; i < ctVertices; i++) {
    if (abv[i].bv_bMorphed) {
      amvm.push_back(abv[i].bv_mvm);
      amvm.back().mvm_iVertex = i;
    }
  }
  mmp.mmp_aMorphMap.New((INDEX)amvm.size());
  for (INDEX i = 0; i < (INDEX)amvm.size(); i++) {
    mmp.mmp_aMorphMap[i] = amvm[i];
  }
}

// A box 2 wide, 2 high and 2 deep about its origin, one quad of 4 vertices a side, 24 in all,
// each with its side's normal. Sides 0 to 2 (+x, +y, +z) are surface 0, sides 3 to 5 surface 1
// (with bTwoSurfaces; else all surface 0). Every vertex is in weight map "BoxBoneLow", those of
// the top half also in "BoxBoneHigh" with weights 1 and 3; the morph map "BoxSquash" moves the
// top vertices down by half.
inline std::vector<BuildVertex> BoxVertices(std::vector<std::vector<MeshTriangle>> &aatri, bool bTwoSurfaces)
{
  std::vector<BuildVertex> abv;
  aatri.assign(bTwoSurfaces ? 2 : 1, {});
  for (INDEX iSide = 0; iSide < 6; iSide++) {
    const INDEX iAxis = iSide % 3;
    const FLOAT fSign = iSide < 3 ? 1.0f : -1.0f;
    const INDEX iU = (iAxis + 1) % 3;
    const INDEX iV = (iAxis + 2) % 3;
    const INDEX iFirst = (INDEX)abv.size();
    for (INDEX iCorner = 0; iCorner < 4; iCorner++) {
      FLOAT afPos[3], afNormal[3] = {0, 0, 0};
      afPos[iAxis] = fSign;
      afPos[iU] = (iCorner & 1) ? 1.0f : -1.0f;
      afPos[iV] = (iCorner & 2) ? 1.0f : -1.0f;
      afNormal[iAxis] = fSign;
      BuildVertex bv;
      bv.bv_mv = {afPos[0], afPos[1], afPos[2], 0.0f};
      bv.bv_mn = {afNormal[0], afNormal[1], afNormal[2], 0.0f};
      bv.bv_tc = {(iCorner & 1) ? 1.0f : 0.0f, (iCorner & 2) ? 1.0f : 0.0f};
      bv.bv_aWeights.push_back({0, 1.0f});
      if (afPos[1] > 0.0f) {
        bv.bv_aWeights.push_back({1, 3.0f});
        bv.bv_bMorphed = true;
        bv.bv_mvm = {0, afPos[0], afPos[1] * 0.5f, afPos[2], afNormal[0], afNormal[1], afNormal[2], 7.0f};
      }
      abv.push_back(bv);
    }
    std::vector<MeshTriangle> &atri = aatri[bTwoSurfaces && iSide >= 3 ? 1 : 0];
    atri.push_back({{iFirst, iFirst + 1, iFirst + 3}});
    atri.push_back({{iFirst, iFirst + 3, iFirst + 2}});
  }
  return abv;
}

inline void BuildBoxLod(MeshLOD &mlod, bool bTwoSurfaces = true)
{
  std::vector<std::vector<MeshTriangle>> aatri;
  const std::vector<BuildVertex> abv = BoxVertices(aatri, bTwoSurfaces);
  BuildLod(mlod, abv, aatri, {"BoxBoneLow", "BoxBoneHigh"}, "BoxSquash");
}

// The builder's mesh: the box in two LODs (distances 10 and 50, flags 0 and 7), normalised and
// welded. Surfaces get the shaders given, through ChangeSurfaceShader_t ("" leaves one plain);
// their texture slots name "Box.tex", colours and floats take distinct values.
inline void BuildBoxMesh(CMesh &msh, const char *strShader0 = "", const char *strShader1 = "")
{
  MeshLOD mlod;
  BuildBoxLod(mlod);
  mlod.mlod_fMaxDistance = 10.0f;
  mlod.mlod_strSourceFile = "Models/Box.lwo";
  msh.AddMeshLod(mlod);
  mlod.mlod_fMaxDistance = 50.0f;
  mlod.mlod_ulFlags = 7;
  msh.AddMeshLod(mlod);
  msh.NormalizeWeights();
  msh.Optimize();
  const char *astrShaders[] = {strShader0, strShader1};
  for (INDEX iLod = 0; iLod < msh.msh_aMeshLODs.Count(); iLod++) {
    for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
      if (astrShaders[iSrf][0] == 0) {
        continue;
      }
      MeshSurface &msrf = msh.msh_aMeshLODs[iLod].mlod_aSurfaces[iSrf];
      ChangeSurfaceShader_t(msrf, astrShaders[iSrf]);
      ShaderParams &sp = msrf.msrf_ShaderParams;
      for (INDEX i = 0; i < sp.sp_aiTextureIDs.Count(); i++) {
        sp.sp_aiTextureIDs[i] = i == 1 ? -1 : ID("Box.tex");
      }
      for (INDEX i = 0; i < sp.sp_acolColors.Count(); i++) {
        sp.sp_acolColors[i] = 0x11223300UL + (ULONG)i;
      }
      for (INDEX i = 0; i < sp.sp_afFloats.Count(); i++) {
        sp.sp_afFloats[i] = 0.5f + (FLOAT)i;
      }
      sp.sp_ulFlags = 2;
    }
  }
}

// The builders' box with sides 3 to 5 wound the other way round: wound as sides 0 to 2 are,
// their fronts (where (C - B) x (A - B) of a triangle ABC points) face into the box; turned, a
// ray from outside meets the front of every side.
inline void TurnBoxSidesOut(CMesh &msh)
{
  for (INDEX iLod = 0; iLod < msh.msh_aMeshLODs.Count(); iLod++) {
    MeshSurface &msrf = msh.msh_aMeshLODs[iLod].mlod_aSurfaces[1];
    for (INDEX i = 0; i < msrf.msrf_aTriangles.Count(); i++) {
      std::swap(msrf.msrf_aTriangles[i].iVertex[1], msrf.msrf_aTriangles[i].iVertex[2]);
    }
  }
}

// What the object's writer makes.
inline std::string SerialBytes(CSerial &ser)
{
  CTMemoryStream strm;
  ser.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  std::string str((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  return str;
}

inline std::string MeshBytes(CMesh &msh)
{
  return SerialBytes(msh);
}

// ---------------------------------------------------------------- building skeletons

// A bone with a placement that translates by (fX, 0, 0), relative or absolute as the caller means.
inline SkeletonBone BuildBone(const char *strName, const char *strParent, FLOAT fX)
{
  SkeletonBone sb;
  sb.sb_iID = ID(strName);
  sb.sb_iParentID = ID(strParent);
  sb.sb_mAbsPlacement[3] = fX;
  sb.sb_vRelPosition = FLOAT3D(fX, 0.0f, 0.0f);
  sb.sb_qRelRotation = FLOATquat3D(0.5f, 0.5f, -0.5f, 0.5f);
  sb.sb_fOffsetLength = fX;
  sb.sb_fBoneLength = 0.25f;
  return sb;
}

// Two LODs: the first with ctBones bones (2 or 5) parents-first, Pelvis, Spine, then Head, ArmL
// and ArmR on the spine; the second with one bone fewer.
inline void BuildSkeleton(CSkeleton &skl, INDEX ctBones)
{
  const SkeletonBone asb[5] = {BuildBone("Pelvis", "", 0.0f), BuildBone("Spine", "Pelvis", 1.0f),
                               BuildBone("Head", "Spine", 2.0f), BuildBone("ArmL", "Spine", 3.0f),
                               BuildBone("ArmR", "Spine", 4.0f)};
  skl.skl_aSkeletonLODs.New(2);
  for (INDEX iLod = 0; iLod < 2; iLod++) {
    SkeletonLOD &slod = skl.skl_aSkeletonLODs[iLod];
    slod.slod_fMaxDistance = iLod == 0 ? 10.0f : 100.0f;
    slod.slod_strSourceFile = iLod == 0 ? "Models/Body.asf" : "Models/BodyFar.asf";
    slod.slod_aBones.New(ctBones - iLod);
    for (INDEX i = 0; i < ctBones - iLod; i++) {
      slod.slod_aBones[i] = asb[i];
    }
  }
}

// Bones named as the box's weight maps, one level to distance 100, both at rest at the origin:
// skinned, the box stands where its mesh has it.
inline void BuildBoxSkeleton(CSkeleton &skl)
{
  skl.skl_aSkeletonLODs.New(1);
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[0];
  slod.slod_fMaxDistance = 100.0f;
  slod.slod_aBones.New(2);
  const char *const astrBones[2] = {"BoxBoneLow", "BoxBoneHigh"};
  for (INDEX i = 0; i < 2; i++) {
    SkeletonBone &sb = slod.slod_aBones[i];
    sb.sb_iID = ID(astrBones[i]);
    sb.sb_iParentID = i == 0 ? -1 : ID(astrBones[0]);
    sb.sb_vRelPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
    sb.sb_qRelRotation = FLOATquat3D(1.0f, 0.0f, 0.0f, 0.0f);
    sb.sb_fBoneLength = 1.0f;
  }
}

// The skinned box as one instance built in memory: the builders' mesh (with the shaders given)
// on the box's skeleton. The instance points at both without stock references.
struct SkinnedBox {
  CMesh sb_msh;
  CSkeleton sb_skl;
  CModelInstance sb_mi;

  SkinnedBox(const char *strShader0 = "", const char *strShader1 = "")
  {
    BuildBoxMesh(sb_msh, strShader0, strShader1);
    BuildBoxSkeleton(sb_skl);
    sb_mi.mi_pSkeleton = &sb_skl;
    sb_mi.mi_aMeshInstances.New(1);
    sb_mi.mi_aMeshInstances[0].mshi_pMesh = &sb_msh;
  }
  MeshLOD &Lod(INDEX iLod = 0) { return sb_msh.msh_aMeshLODs[iLod]; }
  MeshSurface &Surface(INDEX iSurface, INDEX iLod = 0) { return Lod(iLod).mlod_aSurfaces[iSurface]; }
};

// ---------------------------------------------------------------- building animation sets

// A bone envelope with a key a frame, key i at frame i, from the positions on x and the
// headings (degrees) given.
inline void BuildEnvelope(BoneEnvelope &be, const char *strBone, const std::vector<FLOAT> &afX,
                          const std::vector<FLOAT> &afHeading)
{
  be.be_iBoneID = ID(strBone);
  be.be_mDefaultPos[3] = 3.0f;
  be.be_mDefaultPos[7] = 4.0f;
  be.be_apPos.New((INDEX)afX.size());
  for (INDEX i = 0; i < (INDEX)afX.size(); i++) {
    be.be_apPos[i].ap_iFrameNum = (UWORD)i;
    be.be_apPos[i].ap_vPos = FLOAT3D(afX[i], 0.5f, -0.25f);
  }
  be.be_arRot.New((INDEX)afHeading.size());
  for (INDEX i = 0; i < (INDEX)afHeading.size(); i++) {
    be.be_arRot[i].ar_iFrameNum = (UWORD)i;
    be.be_arRot[i].ar_qRot.FromEuler(FLOAT3D(afHeading[i], 0.0f, 0.0f));
  }
  be.be_fOffsetLength = 1.5f;
}

// An animation of that name over ctFrames frames.
inline void BuildAnimation(Animation &an, const char *strName, INDEX ctFrames, BOOL bCompressed)
{
  an.an_iID = ID(strName);
  an.an_iFrames = ctFrames;
  an.an_fSecPerFrame = 0.04f;
  an.an_fThreshold = 0.005f;
  an.an_bCompressed = bCompressed;
  an.an_iReserved = 7;
  an.an_strSourceFile = CTString("Models/") + CTString(strName) + ".aal";
}

// "Walk", a loop of 4 frames over two bones with a morph envelope "Smile"; "Jump", compressed,
// 3 frames over one bone.
inline void BuildAnimSet(CAnimSet &as)
{
  as.as_Anims.New(2);
  Animation &anWalk = as.as_Anims[0];
  BuildAnimation(anWalk, "Walk", 4, FALSE);
  anWalk.an_aBones.New(2);
  BuildEnvelope(anWalk.an_aBones[0], "Pelvis", {0.0f, 1.0f, 2.0f, 1.0f}, {0.0f, 10.0f, 20.0f, 10.0f});
  BuildEnvelope(anWalk.an_aBones[1], "Spine", {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
  anWalk.an_aMorphs.New(1);
  anWalk.an_aMorphs[0].me_iMorphMapID = ID("Smile");
  anWalk.an_aMorphs[0].me_afFactors.New(4);
  for (INDEX i = 0; i < 4; i++) {
    anWalk.an_aMorphs[0].me_afFactors[i] = 0.25f * (FLOAT)i;
  }
  Animation &anJump = as.as_Anims[1];
  BuildAnimation(anJump, "Jump", 3, TRUE);
  anJump.an_aBones.New(1);
  BuildEnvelope(anJump.an_aBones[0], "Pelvis", {0.0f, 2.0f, 0.0f}, {0.0f, 90.0f, 180.0f});
}

// ---------------------------------------------------------------- model script assets

// Files the model scripts of the tests name, saved by the engine's writers into a directory of
// the installation (its name ending in a separator): the box mesh "Box.bm", the skeleton of 5
// bones "Body.bs" and the animation set "Moves.ba".
inline void SaveScriptAssets_t(const std::string &strDir)
{
  CMesh msh;
  BuildBoxMesh(msh);
  msh.Save_t(CTString((strDir + "Box.bm").c_str()));
  CSkeleton skl;
  BuildSkeleton(skl, 5);
  skl.Save_t(CTString((strDir + "Body.bs").c_str()));
  CAnimSet as;
  BuildAnimSet(as);
  as.Save_t(CTString((strDir + "Moves.ba").c_str()));
}

// ---------------------------------------------------------------- mesh file bytes

// Where the fields of a mesh file lie: the offsets of every occurrence of each field by name
// ("vertices", "first", "triangle", "textures", "shaderflags", ...), in file order. A name marks
// its length word; "triangle", "weight" and "morph" mark the first record of their list.
struct MeshFileMap {
  std::map<std::string, std::vector<size_t>> mfm_aaiFields;
  bool mfm_bComplete = false;   // the bytes held the whole file

  size_t At(const char *strField, size_t iOccurrence = 0) const { return mfm_aaiFields.at(strField).at(iOccurrence); }
  size_t Count(const char *strField) const
  {
    return mfm_aaiFields.count(strField) ? mfm_aaiFields.at(strField).size() : 0;
  }
};

// Walks the bytes of a mesh file of the given version without the engine's reader.
inline MeshFileMap MapMeshFile(const std::string &str, int32_t iVersion = 12)
{
  MeshFileMap mfm;
  size_t i = 4;
  auto mark = [&](const char *strField) { mfm.mfm_aaiFields[strField].push_back(i); };
  auto get = [&](const char *strField) -> int32_t {
    mark(strField);
    if (i + 4 > str.size()) {
      throw 0;
    }
    int32_t v;
    memcpy(&v, str.data() + i, 4);
    i += 4;
    return v;
  };
  auto skip = [&](int64_t ctBytes) {
    if (ctBytes < 0 || i + ctBytes > str.size()) {
      throw 0;
    }
    i += (size_t)ctBytes;
  };
  auto name = [&](const char *strField) { skip(get(strField)); };
  try {
    get("version");
    const int32_t ctLods = get("lods");
    for (int32_t iLod = 0; iLod < ctLods; iLod++) {
      name("source");
      get("distance");
      get("flags");
      const int32_t ctVertices = get("vertices");
      skip(ctVertices * 32LL);
      const int32_t ctUVMaps = get("uvmaps");
      for (int32_t iMap = 0; iMap < ctUVMaps; iMap++) {
        name("uvmap");
        skip(ctVertices * 8LL);
      }
      const int32_t ctSurfaces = get("surfaces");
      for (int32_t iSrf = 0; iSrf < ctSurfaces; iSrf++) {
        name("surface");
        get("first");
        get("count");
        const int32_t ctTriangles = get("triangles");
        mark("triangle");
        skip(ctTriangles * 12LL);
        if (get("shader") == 0) {
          continue;
        }
        const int32_t ctTextures = get("textures");
        const int32_t ctUVs = get("uvs");
        const int32_t ctColors = get("colors");
        const int32_t ctFloats = get("floats");
        name("shaderfile");
        for (int32_t iTex = 0; iTex < ctTextures; iTex++) {
          name("texture");
        }
        skip((ctUVs + ctColors + ctFloats) * 4LL);
        if (iVersion >= 12) {
          get("shaderflags");
        }
      }
      const int32_t ctWeightMaps = get("weightmaps");
      for (int32_t iMap = 0; iMap < ctWeightMaps; iMap++) {
        name("weightmap");
        const int32_t ctWeights = get("weights");
        mark("weight");
        skip(ctWeights * 8LL);
      }
      const int32_t ctMorphMaps = get("morphmaps");
      for (int32_t iMap = 0; iMap < ctMorphMaps; iMap++) {
        name("morphmap");
        get("relative");
        const int32_t ctMorphs = get("morphs");
        mark("morph");
        skip(ctMorphs * 32LL);
      }
    }
    mfm.mfm_bComplete = i == str.size();
  } catch (int) {
  }
  return mfm;
}

inline void PutInt(std::string &str, size_t iOffset, int32_t iValue)
{
  memcpy(&str[iOffset], &iValue, 4);
}

// The version-12 bytes as version 11: the version word changed and the shader flags dropped.
inline std::string AsVersion11(const std::string &strV12)
{
  const MeshFileMap mfm = MapMeshFile(strV12);
  std::string str = strV12;
  for (size_t iFlags = mfm.Count("shaderflags"); iFlags-- > 0;) {
    str.erase(mfm.At("shaderflags", iFlags), 4);
  }
  PutInt(str, 4, 11);
  return str;
}

}  // namespace skatest

// Skeletal placeholders: for a script "X.smc" the mesh "X.bm", the skeleton "X.bs" and the
// animation set "X.ba" beside it, written by the engine's writers, and the script naming them.
// The mesh is a box sized by the script's path, standing on its origin, its three sides facing
// +x, +y and +z one surface and the other three a second; its lower corners hang on the bone
// "Lower" at the origin and its upper ones on "Upper", a child of it half-way up. Each animation
// holds both bones still for two frames; the script starts the first looping, and gives the
// instance the box as its first collision box and its all-frames box.
//
// A script plays the one animation "Default" with the box "Default", unless its cast below
// names the animations and boxes its class asks for by name; a cast's animations last as long
// as the model sizes' frame time says, as a vertex-animated model of that path would.

#include "Placeholders.h"
#include "Manifest.h"

#include <Engine/Base/CTString.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cstdio>
#include <vector>

namespace datagen {

namespace {

const FLOAT LOD_DISTANCE = 10000.0f;    // one level for every distance
const char *const BONES[2] = {"Lower", "Upper"};
const FLOAT DEFAULT_FRAME_TIME = 0.5f;  // seconds a frame of "Default" lasts

// The animations (the first plays from the start) and the collision boxes of the scripts whose
// path matches the pattern; after the first box, which stands, each lies: a quarter as high,
// as deep as the standing one is high.
struct SkeletalCast {
  const char *strPattern;
  std::vector<const char *> astrAnims;
  std::vector<const char *> astrBoxes;
};
const SkeletalCast _ascCasts[] = {
  // the skeletal grunt: standing, running, wounded, firing, falling either way; dead on "Death"
  {"ModelsSKA/Enemies/Grunt/*.smc",
   {"Grunt_IdleAttack", "Grunt_Run", "Grunt_Wound", "Grunt_Fire", "Grunt_DeathForward", "Grunt_DeathBackward"},
   {"Default", "Death"}},
};
const SkeletalCast _scDefault = {"*", {"Default"}, {"Default"}};

const SkeletalCast &CastOf(const std::string &strPath)
{
  for (const SkeletalCast &sc : _ascCasts) {
    if (MatchesPattern(strPath, sc.strPattern)) {
      return sc;
    }
  }
  return _scDefault;
}

INDEX ID(const char *strName)
{
  return ska_GetIDFromStringTable(CTString(strName));
}

// Sides 0 to 2 face +x, +y, +z, sides 3 to 5 the other way; a side is 4 corners and 2 triangles.
void BuildBoxMesh(CMesh &msh, const FLOAT3D &vSize)
{
  MeshLOD mlod;
  mlod.mlod_fMaxDistance = LOD_DISTANCE;
  const INDEX ctVertices = 24;
  mlod.mlod_aVertices.New(ctVertices);
  mlod.mlod_aNormals.New(ctVertices);
  mlod.mlod_aUVMaps.New(1);
  mlod.mlod_aUVMaps[0].muv_iID = ID("Texture");
  mlod.mlod_aUVMaps[0].muv_aTexCoords.New(ctVertices);
  mlod.mlod_aSurfaces.New(2);
  const char *const astrSurfaces[2] = {"Front", "Back"};
  for (INDEX iSurface = 0; iSurface < 2; iSurface++) {
    MeshSurface &msrf = mlod.mlod_aSurfaces[iSurface];
    msrf.msrf_iSurfaceID = ID(astrSurfaces[iSurface]);
    msrf.msrf_ctVertices = ctVertices;
    msrf.msrf_aTriangles.New(6);
  }
  mlod.mlod_aWeightMaps.New(2);
  for (INDEX iBone = 0; iBone < 2; iBone++) {
    mlod.mlod_aWeightMaps[iBone].mwm_iID = ID(BONES[iBone]);
    mlod.mlod_aWeightMaps[iBone].mwm_aVertexWeight.New(ctVertices / 2);
  }
  INDEX actWeights[2] = {0, 0};
  const FLOAT3D vMin(-vSize(1) * 0.5f, 0.0f, -vSize(3) * 0.5f);
  const FLOAT3D vMax(vSize(1) * 0.5f, vSize(2), vSize(3) * 0.5f);
  for (INDEX iSide = 0; iSide < 6; iSide++) {
    const INDEX iAxis = iSide % 3, iU = (iAxis + 1) % 3, iV = (iAxis + 2) % 3;
    const bool bPositive = iSide < 3;
    for (INDEX iCorner = 0; iCorner < 4; iCorner++) {
      const INDEX iVertex = iSide * 4 + iCorner;
      FLOAT afPos[3], afNormal[3] = {0.0f, 0.0f, 0.0f};
      afPos[iAxis] = bPositive ? vMax(iAxis + 1) : vMin(iAxis + 1);
      afPos[iU] = (iCorner & 1) ? vMax(iU + 1) : vMin(iU + 1);
      afPos[iV] = (iCorner & 2) ? vMax(iV + 1) : vMin(iV + 1);
      afNormal[iAxis] = bPositive ? 1.0f : -1.0f;
      mlod.mlod_aVertices[iVertex] = {afPos[0], afPos[1], afPos[2], 0.0f};
      mlod.mlod_aNormals[iVertex] = {afNormal[0], afNormal[1], afNormal[2], 0.0f};
      mlod.mlod_aUVMaps[0].muv_aTexCoords[iVertex] = {(iCorner & 1) ? 1.0f : 0.0f, (iCorner & 2) ? 1.0f : 0.0f};
      const INDEX iBone = afPos[1] > 0.0f ? 1 : 0;
      mlod.mlod_aWeightMaps[iBone].mwm_aVertexWeight[actWeights[iBone]++] = {iVertex, 1.0f};
    }
    // wound so that each side's front faces out
    MeshTriangle *ptri = &mlod.mlod_aSurfaces[bPositive ? 0 : 1].msrf_aTriangles[(iSide % 3) * 2];
    const INDEX i0 = iSide * 4;
    ptri[0] = bPositive ? MeshTriangle{{i0, i0 + 1, i0 + 3}} : MeshTriangle{{i0, i0 + 3, i0 + 1}};
    ptri[1] = bPositive ? MeshTriangle{{i0, i0 + 3, i0 + 2}} : MeshTriangle{{i0, i0 + 2, i0 + 3}};
  }
  msh.AddMeshLod(mlod);
  msh.NormalizeWeights();
  msh.Optimize();
}

void BuildSkeleton(CSkeleton &skl, const FLOAT3D &vSize)
{
  skl.skl_aSkeletonLODs.New(1);
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[0];
  slod.slod_fMaxDistance = LOD_DISTANCE;
  slod.slod_aBones.New(2);
  for (INDEX iBone = 0; iBone < 2; iBone++) {
    SkeletonBone &sb = slod.slod_aBones[iBone];
    const FLOAT fHeight = vSize(2) * 0.5f * iBone;
    sb.sb_iID = ID(BONES[iBone]);
    sb.sb_iParentID = iBone == 0 ? -1 : ID(BONES[0]);
    sb.sb_mAbsPlacement[7] = fHeight;
    sb.sb_vRelPosition = FLOAT3D(0.0f, fHeight, 0.0f);
    sb.sb_qRelRotation = FLOATquat3D(1.0f, 0.0f, 0.0f, 0.0f);
    sb.sb_fOffsetLength = fHeight;
    sb.sb_fBoneLength = vSize(2) * 0.5f;
  }
}

void BuildAnimation(Animation &an, const char *strName, FLOAT fSecPerFrame, const FLOAT3D &vSize)
{
  an.an_iID = ID(strName);
  an.an_iFrames = 2;
  an.an_fSecPerFrame = fSecPerFrame;
  an.an_aBones.New(2);
  for (INDEX iBone = 0; iBone < 2; iBone++) {
    BoneEnvelope &be = an.an_aBones[iBone];
    const FLOAT fHeight = vSize(2) * 0.5f * iBone;
    be.be_iBoneID = ID(BONES[iBone]);
    be.be_mDefaultPos[7] = fHeight;
    be.be_apPos.New(2);
    be.be_arRot.New(2);
    for (INDEX iFrame = 0; iFrame < 2; iFrame++) {
      be.be_apPos[iFrame].ap_iFrameNum = (UWORD)iFrame;
      be.be_apPos[iFrame].ap_vPos = FLOAT3D(0.0f, fHeight, 0.0f);
      be.be_arRot[iFrame].ar_iFrameNum = (UWORD)iFrame;
      be.be_arRot[iFrame].ar_qRot = FLOATquat3D(1.0f, 0.0f, 0.0f, 0.0f);
    }
    be.be_fOffsetLength = fHeight;
  }
}

void BuildAnimSet(CAnimSet &as, const SkeletalCast &sc, FLOAT fSecPerFrame, const FLOAT3D &vSize)
{
  as.as_Anims.New((INDEX)sc.astrAnims.size());
  for (size_t i = 0; i < sc.astrAnims.size(); i++) {
    BuildAnimation(as.as_Anims[i], sc.astrAnims[i], fSecPerFrame, vSize);
  }
}

// "x0, y0, z0, x1, y1, z1" of the box.
std::string BoxText(const FLOAT3D &vMin, const FLOAT3D &vMax)
{
  char achBox[128];
  snprintf(achBox, sizeof(achBox), "%g, %g, %g, %g, %g, %g", (double)vMin(1), (double)vMin(2), (double)vMin(3),
           (double)vMax(1), (double)vMax(2), (double)vMax(3));
  return achBox;
}

}  // namespace

void WriteSkeletal_t(const std::string &strPath, const ModelSizes &ms)
{
  const FLOAT3D vSize = ms.SizeOf(strPath);
  const std::vector<std::string> astrParts = SkeletalParts(strPath);
  CMesh msh;
  BuildBoxMesh(msh, vSize);
  SaveSerial_t(msh, astrParts[0]);
  CSkeleton skl;
  BuildSkeleton(skl, vSize);
  SaveSerial_t(skl, astrParts[1]);
  const SkeletalCast &sc = CastOf(strPath);
  CAnimSet as;
  BuildAnimSet(as, sc, &sc == &_scDefault ? DEFAULT_FRAME_TIME : ms.FrameTimeOf(strPath), vSize);
  SaveSerial_t(as, astrParts[2]);

  const FLOAT3D vMin(-vSize(1) * 0.5f, 0.0f, -vSize(3) * 0.5f), vMax(vSize(1) * 0.5f, vSize(2), vSize(3) * 0.5f);
  const FLOAT3D vLyingMin(vMin(1), 0.0f, -vSize(2) * 0.5f), vLyingMax(vMax(1), vSize(2) * 0.25f, vSize(2) * 0.5f);
  const std::string strName = BaseName(strPath);
  std::string str = "NAME \"" + strName + "\";\n{\n";
  str += "  MESH TFNM \"" + Backslashed(astrParts[0]) + "\";\n";
  str += "  SKELETON TFNM \"" + Backslashed(astrParts[1]) + "\";\n";
  str += "  ANIMSET TFNM \"" + Backslashed(astrParts[2]) + "\";\n";
  str += "  ANIMATION \"" + std::string(sc.astrAnims[0]) + "\";\n";
  str += "  COLISION\n  {\n";
  for (size_t i = 0; i < sc.astrBoxes.size(); i++) {
    str += "    \"" + std::string(sc.astrBoxes[i]) + "\" { " +
           (i == 0 ? BoxText(vMin, vMax) : BoxText(vLyingMin, vLyingMax)) + "; }\n";
  }
  str += "  }\n";
  str += "  ALLFRAMESBBOX " + BoxText(vMin, vMax) + ";\n}\n";
  WriteInstalled(strPath, str);
}

}  // namespace datagen

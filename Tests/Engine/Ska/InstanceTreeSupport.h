#pragma once
// A model instance tree with every kind of part, and the files of its assets, for the stream
// tests, the stream fuzz target and its seeds, the world tests and the load benchmark. Uses the
// engine alone; the stocks must exist and streams must be on.

#include "SkaTestSupport.h"
#include "../Graphics/TestFont.h"

#include <Engine/Base/Timer.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace skatest {

inline SQUAD FrozenClock(void) { return 0; }

// A timer standing still and the stocks that skeletal models load through, for the programs
// that do without the engine's start-up (fuzz targets, seeds, benchmarks).
inline void StartSkaStocks(void)
{
  new CTimer(CTimerCounter{&FrozenClock, 1000000});
  _pMeshStock = new CStock_CMesh;
  _pSkeletonStock = new CStock_CSkeleton;
  _pAnimSetStock = new CStock_CAnimSet;
  _pTextureStock = new CStock_CTextureData;
  _pShaderStock = new CStock_CShader;
}

// The skeletal assets nothing holds any more leave the stocks.
inline void FreeUnusedSkaAssets(void)
{
  _pMeshStock->FreeUnused();
  _pSkeletonStock->FreeUnused();
  _pAnimSetStock->FreeUnused();
  _pTextureStock->FreeUnused();
}

// The assets below the installation directory.
static const char *const TREE_MESHES[3] = {"Models/Tree/Body.bm", "Models/Tree/Head.bm", "Models/Tree/Hand.bm"};
static const char *const TREE_SKELETON = "Models/Tree/Body.bs";
static const char *const TREE_ANIMSETS[2] = {"Models/Tree/Walk.ba", "Models/Tree/Crawl.ba"};
static const char *const TREE_TEXTURES[2] = {"Models/Tree/Red.tex", "Models/Tree/Blue.tex"};
static const char *const TREE_SCRIPT = "Models/Tree/Body.smc";

// A script of a tree like the built one: "Body" with two meshes, the skeleton, both sets, two
// boxes and a starting animation, "Head" on its bone, "Arm" on "ArmR" holding "Hand".
static const char *const TREE_SCRIPT_TEXT =
    "NAME \"Body\";\n"
    "{\n"
    "  MESH TFNM \"Models\\Tree\\Body.bm\";\n"
    "    TEXTURES { \"Skin\" TFNM \"Models\\Tree\\Red.tex\"; \"Eyes\" TFNM \"Models\\Tree\\Blue.tex\"; }\n"
    "  MESH TFNM \"Models\\Tree\\Head.bm\";\n"
    "    TEXTURES { \"Skin\" TFNM \"Models\\Tree\\Blue.tex\"; }\n"
    "  SKELETON TFNM \"Models\\Tree\\Body.bs\";\n"
    "  ANIMSET TFNM \"Models\\Tree\\Walk.ba\";\n"
    "  ANIMSET TFNM \"Models\\Tree\\Crawl.ba\";\n"
    "  COLISION { \"Stand\" { -1, 0, -1, 1, 2, 1; } \"Crouch\" { 1, 0, 1, -1, 1, -1.5; } }\n"
    "  ALLFRAMESBBOX -2, -1, -3, 2, 4, 3;\n"
    "  ANIMATION \"Walk\";\n"
    "  PARENTBONE \"Head\"; OFFSET 0, 1.5, 0, 0, 0, 0; NAME \"Head\";\n"
    "  { MESH TFNM \"Models\\Tree\\Head.bm\"; }\n"
    "  PARENTBONE \"ArmR\"; OFFSET 0, 0, 0, 0, 45, 0; NAME \"Arm\";\n"
    "  {\n"
    "    PARENTBONE \"Wrist\"; NAME \"Hand\";\n"
    "    { MESH TFNM \"Models\\Tree\\Hand.bm\"; COLISION { \"Fist\" { 0, 0, 0, 0.1, 0.1, 0.1; } } }\n"
    "  }\n"
    "}\n";

// Writes the tree's assets and script into the installation directory given (ending in a
// separator); the meshes are the builders' box, the skeleton has the builders' five bones, the
// first set holds "Walk" and "Jump", the second "Crawl".
inline bool WriteTreeAssets(const std::string &strInstallDir)
{
  if (system(("mkdir -p '" + strInstallDir + "Models/Tree'").c_str()) != 0) {
    return false;
  }
  auto write = [&](const char *strFile, const std::string &strBytes) {
    std::ofstream(strInstallDir + strFile, std::ios::binary) << strBytes;
  };
  CMesh msh;
  BuildBoxMesh(msh);
  const std::string strMesh = MeshBytes(msh);
  for (const char *strMesh0 : TREE_MESHES) {
    write(strMesh0, strMesh);
  }
  CSkeleton skl;
  BuildSkeleton(skl, 5);
  write(TREE_SKELETON, SerialBytes(skl));
  CAnimSet asWalk, asCrawl;
  BuildAnimSet(asWalk);
  asCrawl.as_Anims.New(1);
  BuildAnimation(asCrawl.as_Anims[0], "Crawl", 8, FALSE);
  write(TREE_ANIMSETS[0], SerialBytes(asWalk));
  write(TREE_ANIMSETS[1], SerialBytes(asCrawl));
  const ULONG aulColors[2] = {0xFF0000FFUL, 0xFFFF0000UL};
  for (INDEX i = 0; i < 2; i++) {
    fonttest::WriteTexture(CTString(TREE_TEXTURES[i]), 4, 4, [&](INDEX, INDEX) { return aulColors[i]; });
  }
  write(TREE_SCRIPT, TREE_SCRIPT_TEXT);
  return true;
}

// A state of the queue with its entries: start and fade time; per entry its animation, start
// time, flags, strength, group and stored speed.
struct TreeEntry {
  const char *strAnim;
  FLOAT fStart;
  ULONG ulFlags;
  FLOAT fStrength;
  INDEX iGroup;
  FLOAT fSpeedMul;
};
inline void PushTreeState(CModelInstance &mi, FLOAT fStart, FLOAT fFade, std::initializer_list<TreeEntry> aEntries)
{
  AnimList &al = mi.mi_aAnimQueue.Push();
  al.al_fStartTime = fStart;
  al.al_fFadeTime = fFade;
  al.al_aAnims.PopAll();
  for (const TreeEntry &e : aEntries) {
    AnimEntry &ae = al.al_aAnims.Push();
    ae = {e.fStart, e.fSpeedMul, ID(e.strAnim), e.ulFlags, e.fStrength, e.iGroup};
  }
}

// "Body": two meshes with textures, the skeleton, both sets, a queue of two states with three
// entries, two boxes, its own settings and offset; children "Head" on "Neck" and "Arm" on
// "Shoulder", which holds "Hand" on "Wrist". Asset loading errors are thrown on.
inline CModelInstance *BuildInstanceTree(void)
{
  CModelInstance *pmi = CreateModelInstance("Body");
  pmi->AddMesh_t(CTString(TREE_MESHES[0]));
  pmi->AddTexture_t(CTString(TREE_TEXTURES[0]), "Skin", NULL);
  pmi->AddTexture_t(CTString(TREE_TEXTURES[1]), "Eyes", NULL);
  pmi->AddMesh_t(CTString(TREE_MESHES[1]));
  pmi->AddTexture_t(CTString(TREE_TEXTURES[1]), "Skin", NULL);
  pmi->AddSkeleton_t(CTString(TREE_SKELETON));
  pmi->AddAnimSet_t(CTString(TREE_ANIMSETS[0]));
  pmi->AddAnimSet_t(CTString(TREE_ANIMSETS[1]));
  PushTreeState(*pmi, 1.0f, 0.0f, {{"Walk", 1.0f, 0x01, 1.0f, 0, 1.0f}});
  PushTreeState(*pmi, 2.5f, 0.2f, {{"Walk", 1.0f, 0x01, 1.0f, 0, 1.0f}, {"Jump", 2.5f, 0x29, 0.75f, 3, 0.5f}});
  pmi->AddColisionBox("Stand", FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  pmi->AddColisionBox("Crouch", FLOAT3D(1, 0, 1), FLOAT3D(-1, 1, -1.5f));
  pmi->mi_iCurrentBox = 1;
  pmi->mi_colModelColor = 0x80FF40C0UL;
  pmi->mi_vStretch = FLOAT3D(1.0f, 2.0f, 0.5f);
  pmi->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-2, -1, -3), FLOAT3D(2, 4, 3));
  pmi->SetOffsetPos(FLOAT3D(0.25f, 0.5f, -1.0f));
  pmi->SetOffsetRot(ANGLE3D(90, 0, 30));

  CModelInstance *pmiHead = CreateModelInstance("Head");
  pmiHead->AddMesh_t(CTString(TREE_MESHES[1]));
  pmiHead->SetOffsetPos(FLOAT3D(0, 1.5f, 0));
  pmi->AddChild(pmiHead, ID("Neck"));
  CModelInstance *pmiArm = CreateModelInstance("Arm");
  pmiArm->SetOffsetRot(ANGLE3D(0, 45, 0));
  CModelInstance *pmiHand = CreateModelInstance("Hand");
  pmiHand->AddMesh_t(CTString(TREE_MESHES[2]));
  pmiHand->AddColisionBox("Fist", FLOAT3D(0, 0, 0), FLOAT3D(0.1f, 0.1f, 0.1f));
  PushTreeState(*pmiHand, 3.0f, 0.5f, {{"Crawl", 3.0f, 0x00, 0.5f, 1, 2.0f}});
  pmiArm->AddChild(pmiHand, ID("Wrist"));
  pmi->AddChild(pmiArm, ID("Shoulder"));
  return pmi;
}

// An "SKMI" instance with one mesh of one texture, the skeleton, a set, a box, one state of one
// entry, an offset and the children given (their records appended as they are).
inline std::string OldForm(const char *strName, const std::vector<std::string> &astrChildren)
{
  CTMemoryStream strm;
  strm.WriteID_t("SKMI");
  strm << CTString(strName);
  strm << (INDEX)1 << CTFileName(CTString(TREE_MESHES[0])) << (INDEX)1 << CTFileName(CTString(TREE_TEXTURES[0]))
       << CTString("Skin");
  strm << (INDEX)1 << CTFileName(CTString(TREE_SKELETON));
  strm << (INDEX)1 << CTFileName(CTString(TREE_ANIMSETS[1]));
  strm << (INDEX)1 << 1.0f << 2.0f << 3.0f << -1.0f << -2.0f << -3.0f;
  strm << (INDEX)0 << 2.0f << 2.0f << 2.0f << (ULONG)0xFFFFFF80UL;
  strm << (INDEX)1 << 4.0f << 0.5f << (INDEX)1 << 4.0f << (ULONG)AE_LOOP << 0.25f << (INDEX)2 << CTString("Crawl");
  strm << 1.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << CTString("Neck");
  strm << (INDEX)astrChildren.size();
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  std::string str((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  for (const std::string &strChild : astrChildren) {
    str += strChild;
  }
  return str;
}

// The queue as text: per state its times, per entry every field.
inline std::string QueueText(CModelInstance &mi)
{
  std::string str;
  char achLine[200];
  for (INDEX iState = 0; iState < mi.mi_aAnimQueue.Count(); iState++) {
    AnimList &al = mi.mi_aAnimQueue[iState];
    snprintf(achLine, sizeof(achLine), "state %g %g:", al.al_fStartTime, al.al_fFadeTime);
    str += achLine;
    for (INDEX i = 0; i < al.al_aAnims.Count(); i++) {
      AnimEntry &ae = al.al_aAnims[i];
      snprintf(achLine, sizeof(achLine), " [%s %g %x %g %d %g]", ska_GetStringFromTable(ae.ae_iAnimID).str_String,
               ae.ae_fStartTime, ae.ae_ulFlags, ae.ae_fStrength, ae.ae_iGroupID, ae.ae_fSpeedMul);
      str += achLine;
    }
    str += "\n";
  }
  return str;
}

// A node and its subtree as text: what a read must give back besides the queue.
inline std::string TreeText(CModelInstance &mi, const std::string &strIndent = "")
{
  char achLine[300];
  const FLOATquat3D &q = mi.mi_qOffsetRot;
  snprintf(achLine, sizeof(achLine), "%s%s id %d bone %s box %d col %08x stretch %g %g %g off %g %g %g rot %g %g %g %g\n",
           strIndent.c_str(), mi.mi_strName.str_String, mi.mi_iModelID,
           ska_GetStringFromTable(mi.mi_iParentBoneID).str_String, mi.mi_iCurrentBox, mi.mi_colModelColor,
           mi.mi_vStretch(1), mi.mi_vStretch(2), mi.mi_vStretch(3), mi.mi_vOffsetPos(1), mi.mi_vOffsetPos(2),
           mi.mi_vOffsetPos(3), q.q_w, q.q_x, q.q_y, q.q_z);
  std::string str = achLine;
  for (INDEX i = 0; i < mi.mi_aMeshInstances.Count(); i++) {
    MeshInstance &mshi = mi.mi_aMeshInstances[i];
    // a mesh that failed to load leaves its instance without one
    str += strIndent + " mesh " + std::string(mshi.mshi_pMesh != NULL ? mshi.mshi_pMesh->GetName().str_String : "(none)");
    for (INDEX iTex = 0; iTex < mshi.mshi_aTextures.Count(); iTex++) {
      TextureInstance &ti = mshi.mshi_aTextures[iTex];
      str += " " + std::string(ti.GetName().str_String) + "=" + ska_GetStringFromTable(ti.ti_iTextureID).str_String;
    }
    str += "\n";
  }
  if (mi.mi_pSkeleton != NULL) {
    str += strIndent + " skeleton " + mi.mi_pSkeleton->GetName().str_String + "\n";
  }
  for (INDEX i = 0; i < mi.mi_aAnimSets.Count(); i++) {
    str += strIndent + " set " + mi.mi_aAnimSets[i].GetName().str_String + "\n";
  }
  for (INDEX i = 0; i < mi.mi_aColisionBoxes.Count(); i++) {
    ColisionBox &cb = mi.mi_aColisionBoxes[i];
    snprintf(achLine, sizeof(achLine), " box %s %d %g %g %g %g %g %g\n", cb.cb_strName.str_String, cb.cb_iBoxID,
             cb.cb_vMin(1), cb.cb_vMin(2), cb.cb_vMin(3), cb.cb_vMax(1), cb.cb_vMax(2), cb.cb_vMax(3));
    str += strIndent + achLine;
  }
  const FLOATaabbox3D &box = mi.mi_boxAllFrames;
  snprintf(achLine, sizeof(achLine), " all frames %g %g %g %g %g %g\n", box.minvect(1), box.minvect(2),
           box.minvect(3), box.maxvect(1), box.maxvect(2), box.maxvect(3));
  str += strIndent + achLine + QueueText(mi);
  for (INDEX i = 0; i < mi.mi_aChildren.Count(); i++) {
    str += TreeText(mi.mi_aChildren[i], strIndent + "  ");
  }
  return str;
}

}  // namespace skatest

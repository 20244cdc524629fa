// Model instances in streams, as entities carry them in worlds, saved games and network state.
//
// The current form "MI03" ... "ME03" keeps the settings, the file names of the assets (obtained
// again from the stocks on reading), the animation queue with animation names in place of IDs,
// the boxes, the offset and the children, each block opened by its chunk ID. The older "SKMI"
// form has no chunk IDs inside, no all-frames box and no entry speeds; it is read, never
// written. Names of animations, bones, boxes and textures travel as strings because string-table
// IDs are only valid in the process that made them.
//
// A stored count is refused before anything is allocated when it is negative or when its
// records, at their smallest, cannot fit in what the stream still holds, and so is a tree nested
// deeper than any model: damaged or hostile data must not cost unbounded memory or stack.

#include <Engine/Ska/ModelInstance.h>

#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CSkeleton.h>

// Children deeper than this are refused, on writing as on reading.
static const INDEX ctMaxChildDepth = MI_MAXCHILDDEPTH;

// The two stored forms differ in the chunk IDs that open each record, the names of boxes and
// the speeds of entries. Each record's fewest bytes (a file name being at least a dictionary
// index) bound the counts a stream can hold.
struct StoredForm {
  BOOL sf_bChunks;      // records open with their IDs, boxes have names, entries may have speeds
  SLONG sf_slMesh;      // ["MESH"], file, ["MITS"], texture count
  SLONG sf_slTexture;   // ["TITX"], file, name
  SLONG sf_slState;     // ["AQAL"], two times, entry count
  SLONG sf_slEntry;     // ["ALPA"], four values, name
  SLONG sf_slBox;       // six corners, [name]
};
static const StoredForm _sfNew = {TRUE, 16, 12, 16, 24, 28};
static const StoredForm _sfOld = {FALSE, 8, 8, 12, 20, 24};
static const SLONG slFileName = 4;
static const SLONG slChild = 84;   // an old-form record, the smaller one

static void ReadModelInstanceAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth);

static void ThrowInvalid_t(CTStream &strm)
{
  strm.Throw_t(TRANS("Invalid model instance data"));
}

// A count read from the stream, refused when its records cannot be there.
static INDEX ReadCount_t(CTStream &strm, SLONG slRecord)
{
  INDEX ct;
  strm >> ct;
  const SQUAD llLeft = (SQUAD)strm.GetStreamSize() - strm.GetPos_t();
  if (ct < 0 || (SQUAD)ct * slRecord > llLeft) {
    ThrowInvalid_t(strm);
  }
  return ct;
}

static CTString NameOf(INDEX iID)
{
  return ska_GetStringFromTable(iID);
}

static INDEX ReadName_t(CTStream &strm)
{
  CTString strName;
  strm >> strName;
  return ska_GetIDFromStringTable(strName);
}

static void WriteVector_t(CTStream &strm, const FLOAT3D &v)
{
  strm << v(1) << v(2) << v(3);
}

static void ReadVector_t(CTStream &strm, FLOAT3D &v)
{
  strm >> v(1) >> v(2) >> v(3);
}

static void WriteOffset_t(CTStream &strm, CModelInstance &mi)
{
  WriteVector_t(strm, mi.mi_vOffsetPos);
  const FLOATquat3D &q = mi.mi_qOffsetRot;
  strm << q.q_w << q.q_x << q.q_y << q.q_z;
}

// Raises the used count of a stack of allocation step 1 by ct and returns the first new slot.
// The storage grows to the new count in one go: a push of many, one step at a time, would copy
// the whole stack once per element.
template<class Type>
static Type *Raise(CStaticStackArray<Type> &as, INDEX ct)
{
  const INDEX ctNeeded = as.Count() + ct;
  if (ctNeeded > as.sa_ctElements) {
    as.Expand(ctNeeded);
  }
  return &as.Push(ct);
}

// The states read go to the front of the queue; each comes with an empty entry array of step 1
// as every new state does.
static AnimList *RaiseQueue(CModelInstance &mi, INDEX ctStates)
{
  Raise(mi.mi_aAnimQueue, ctStates);
  for (INDEX i = 0; i < ctStates; i++) {
    mi.mi_aAnimQueue[i].al_aAnims.SetAllocationStep(1);
    mi.mi_aAnimQueue[i].al_aAnims.PopAll();
  }
  return &mi.mi_aAnimQueue[0];
}

/*----------------------------------------------------------------- writing */

void WriteMeshInstances_t(CTStream &strm, CModelInstance &mi)
{
  strm.WriteID_t("MSHI");
  strm << mi.mi_aMeshInstances.Count();
  for (INDEX iMesh = 0; iMesh < mi.mi_aMeshInstances.Count(); iMesh++) {
    MeshInstance &mshi = mi.mi_aMeshInstances[iMesh];
    strm.WriteID_t("MESH");
    // a mesh that failed to load leaves its instance without one: the empty name reads back so
    strm << (mshi.mshi_pMesh != NULL ? mshi.mshi_pMesh->GetName() : CTFileName());
    strm.WriteID_t("MITS");
    strm << mshi.mshi_aTextures.Count();
    for (INDEX iTex = 0; iTex < mshi.mshi_aTextures.Count(); iTex++) {
      TextureInstance &ti = mshi.mshi_aTextures[iTex];
      strm.WriteID_t("TITX");
      strm << ti.GetName();
      strm << NameOf(ti.ti_iTextureID);
    }
  }
}

void WriteSkeleton_t(CTStream &strm, CModelInstance &mi)
{
  strm.WriteID_t("SKEL");
  strm << (INDEX)(mi.mi_pSkeleton != NULL ? 1 : 0);
  if (mi.mi_pSkeleton != NULL) {
    strm << mi.mi_pSkeleton->GetName();
  }
}

void WriteAnimSets(CTStream &strm, CModelInstance &mi)
{
  strm.WriteID_t("ANAS");
  strm << mi.mi_aAnimSets.Count();
  for (INDEX iSet = 0; iSet < mi.mi_aAnimSets.Count(); iSet++) {
    strm << mi.mi_aAnimSets[iSet].GetName();
  }
}

void WriteAnimQueue_t(CTStream &strm, CModelInstance &mi)
{
  strm.WriteID_t("MIAQ");
  strm << mi.mi_aAnimQueue.Count();
  for (INDEX iState = 0; iState < mi.mi_aAnimQueue.Count(); iState++) {
    AnimList &al = mi.mi_aAnimQueue[iState];
    strm.WriteID_t("AQAL");
    strm << al.al_fStartTime << al.al_fFadeTime << al.al_aAnims.Count();
    for (INDEX iEntry = 0; iEntry < al.al_aAnims.Count(); iEntry++) {
      AnimEntry &ae = al.al_aAnims[iEntry];
      strm.WriteID_t("ALPA");
      strm << ae.ae_fStartTime << ae.ae_ulFlags << ae.ae_fStrength << ae.ae_iGroupID;
      strm << NameOf(ae.ae_iAnimID);
      strm.WriteID_t("PASP");
      strm << ae.ae_fSpeedMul;
    }
  }
}

void WriteColisionBoxes(CTStream &strm, CModelInstance &mi)
{
  strm.WriteID_t("MICB");
  strm << mi.mi_aColisionBoxes.Count();
  for (INDEX iBox = 0; iBox < mi.mi_aColisionBoxes.Count(); iBox++) {
    ColisionBox &cb = mi.mi_aColisionBoxes[iBox];
    WriteVector_t(strm, cb.cb_vMin);
    WriteVector_t(strm, cb.cb_vMax);
    strm << cb.cb_strName;
  }
  strm.WriteID_t("AFBB");
  WriteVector_t(strm, mi.mi_boxAllFrames.minvect);
  WriteVector_t(strm, mi.mi_boxAllFrames.maxvect);
}

static void WriteModelInstanceAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth);

// A tree the reader would refuse is not written: the save fails instead of the load.
static void WriteOffsetAndChildrenAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  strm.WriteID_t("MIOF");
  WriteOffset_t(strm, mi);
  strm << NameOf(mi.mi_iParentBoneID);
  strm.WriteID_t("MICH");
  if (mi.mi_aChildren.Count() > 0 && iDepth >= ctMaxChildDepth) {
    strm.ThrowNamed_t(CTString(0, TRANS("Model instance '%s' has more than %d levels of children"),
                               mi.mi_strName.str_String, ctMaxChildDepth).str_String);
  }
  strm << mi.mi_aChildren.Count();
  for (INDEX iChild = 0; iChild < mi.mi_aChildren.Count(); iChild++) {
    WriteModelInstanceAt_t(strm, mi.mi_aChildren[iChild], iDepth + 1);
  }
}

void WriteOffsetAndChildren(CTStream &strm, CModelInstance &mi)
{
  WriteOffsetAndChildrenAt_t(strm, mi, 0);
}

void WriteModelInstance_t(CTStream &strm, CModelInstance &mi)
{
  WriteModelInstanceAt_t(strm, mi, 0);
}

static void WriteModelInstanceAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  strm.WriteID_t("MI03");
  strm << mi.mi_strName;
  strm << mi.mi_iCurrentBox;
  WriteVector_t(strm, mi.mi_vStretch);
  strm << (ULONG)mi.mi_colModelColor;
  WriteMeshInstances_t(strm, mi);
  WriteSkeleton_t(strm, mi);
  WriteAnimSets(strm, mi);
  WriteAnimQueue_t(strm, mi);
  WriteColisionBoxes(strm, mi);
  WriteOffsetAndChildrenAt_t(strm, mi, iDepth);
  strm.WriteID_t("ME03");
}

/*----------------------------------------------------------------- records of both forms */

// Expects the ID where the form opens its records with one.
static void ExpectIn_t(CTStream &strm, const StoredForm &sf, const char *strID)
{
  if (sf.sf_bChunks) {
    strm.ExpectID_t(strID);
  }
}

static void ReadMeshList_t(CTStream &strm, CModelInstance &mi, const StoredForm &sf)
{
  const INDEX ctMeshes = ReadCount_t(strm, sf.sf_slMesh);
  if (ctMeshes != 0) {
    mi.mi_aMeshInstances.New(ctMeshes);
  }
  for (INDEX iMesh = 0; iMesh < ctMeshes; iMesh++) {
    MeshInstance &mshi = mi.mi_aMeshInstances[iMesh];
    ExpectIn_t(strm, sf, "MESH");
    CTFileName fnmMesh;
    strm >> fnmMesh;
    if (fnmMesh != "") {
      mshi.mshi_pMesh = _pMeshStock->Obtain_t(fnmMesh);
    }
    ExpectIn_t(strm, sf, "MITS");
    const INDEX ctTextures = ReadCount_t(strm, sf.sf_slTexture);
    if (ctTextures != 0) {
      mshi.mshi_aTextures.New(ctTextures);
    }
    for (INDEX iTex = 0; iTex < ctTextures; iTex++) {
      TextureInstance &ti = mshi.mshi_aTextures[iTex];
      ExpectIn_t(strm, sf, "TITX");
      CTFileName fnmTexture;
      CTString strName;
      strm >> fnmTexture >> strName;
      ti.SetName(strName);
      ti.SetData_t(fnmTexture);
    }
  }
}

// The flag, and the file when it is set.
static void ReadSkeletonFile_t(CTStream &strm, CModelInstance &mi)
{
  INDEX bHasSkeleton;
  strm >> bHasSkeleton;
  if (bHasSkeleton != 0) {
    CTFileName fnmSkeleton;
    strm >> fnmSkeleton;
    mi.mi_pSkeleton = _pSkeletonStock->Obtain_t(fnmSkeleton);
  }
}

// The sets of the stored count, appended.
static void ReadAnimSetList_t(CTStream &strm, CModelInstance &mi)
{
  const INDEX ctSets = ReadCount_t(strm, slFileName);
  for (INDEX iSet = 0; iSet < ctSets; iSet++) {
    CTFileName fnmSet;
    strm >> fnmSet;
    mi.mi_aAnimSets.Add(_pAnimSetStock->Obtain_t(fnmSet));
  }
}

// The states go to the front of the queue; an entry without a stored speed plays at speed 1.
static void ReadStateList_t(CTStream &strm, CModelInstance &mi, const StoredForm &sf)
{
  const INDEX ctStates = ReadCount_t(strm, sf.sf_slState);
  if (ctStates < 1) {
    return;
  }
  AnimList *pal = RaiseQueue(mi, ctStates);
  for (INDEX iState = 0; iState < ctStates; iState++) {
    AnimList &al = pal[iState];
    ExpectIn_t(strm, sf, "AQAL");
    strm >> al.al_fStartTime >> al.al_fFadeTime;
    const INDEX ctEntries = ReadCount_t(strm, sf.sf_slEntry);
    if (ctEntries < 1) {
      continue;
    }
    AnimEntry *pae = Raise(al.al_aAnims, ctEntries);
    for (INDEX iEntry = 0; iEntry < ctEntries; iEntry++) {
      AnimEntry &ae = pae[iEntry];
      ExpectIn_t(strm, sf, "ALPA");
      strm >> ae.ae_fStartTime >> ae.ae_ulFlags >> ae.ae_fStrength >> ae.ae_iGroupID;
      ae.ae_iAnimID = ReadName_t(strm);
      ae.ae_fSpeedMul = 1.0f;
      if (sf.sf_bChunks && strm.PeekID_t() == CChunkID("PASP")) {
        strm.ExpectID_t("PASP");
        strm >> ae.ae_fSpeedMul;
      }
    }
  }
}

// Boxes of the old form have no names.
static void ReadBoxList_t(CTStream &strm, CModelInstance &mi, const StoredForm &sf)
{
  const INDEX ctBoxes = ReadCount_t(strm, sf.sf_slBox);
  if (ctBoxes != 0) {
    mi.mi_aColisionBoxes.New(ctBoxes);
  }
  for (INDEX iBox = 0; iBox < ctBoxes; iBox++) {
    ColisionBox &cb = mi.mi_aColisionBoxes[iBox];
    ReadVector_t(strm, cb.cb_vMin);
    ReadVector_t(strm, cb.cb_vMax);
    cb.cb_strName = "";
    if (sf.sf_bChunks) {
      strm >> cb.cb_strName;
    }
    cb.cb_iBoxID = ska_GetIDFromStringTable(cb.cb_strName);
  }
}

// The offset and the parent bone's name.
static void ReadOffsetAndBone_t(CTStream &strm, CModelInstance &mi)
{
  ReadVector_t(strm, mi.mi_vOffsetPos);
  FLOATquat3D &q = mi.mi_qOffsetRot;
  strm >> q.q_w >> q.q_x >> q.q_y >> q.q_z;
  mi.mi_iParentBoneID = ReadName_t(strm);
}

// The stored children, each appended as "Temp" before it is read, so that a child that fails
// stays in the tree with what was read of it.
static void ReadChildren_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  const INDEX ctChildren = ReadCount_t(strm, slChild);
  if (ctChildren > 0 && iDepth >= ctMaxChildDepth) {
    ThrowInvalid_t(strm);
  }
  for (INDEX iChild = 0; iChild < ctChildren; iChild++) {
    CModelInstance *pmiChild = CreateModelInstance("Temp");
    mi.mi_aChildren.Add(pmiChild);
    ReadModelInstanceAt_t(strm, *pmiChild, iDepth + 1);
  }
}

// The stored name, applied with SetName.
static void ReadInstanceName_t(CTStream &strm, CModelInstance &mi)
{
  CTString strName;
  strm >> strName;
  mi.SetName(strName);
}

// Current box, stretch and colour.
static void ReadSettings_t(CTStream &strm, CModelInstance &mi)
{
  strm >> mi.mi_iCurrentBox;
  ReadVector_t(strm, mi.mi_vStretch);
  ULONG ulColor;
  strm >> ulColor;
  mi.mi_colModelColor = ulColor;
}

/*----------------------------------------------------------------- reading the current form */

void ReadMeshInstances_t(CTStream &strm, CModelInstance &mi)
{
  strm.ExpectID_t("MSHI");
  ReadMeshList_t(strm, mi, _sfNew);
}

void ReadSkeleton_t(CTStream &strm, CModelInstance &mi)
{
  mi.mi_pSkeleton = NULL;
  strm.ExpectID_t("SKEL");
  ReadSkeletonFile_t(strm, mi);
}

void ReadAnimSets_t(CTStream &strm, CModelInstance &mi)
{
  strm.ExpectID_t("ANAS");
  ReadAnimSetList_t(strm, mi);
}

void ReadAnimQueue_t(CTStream &strm, CModelInstance &mi)
{
  strm.ExpectID_t("MIAQ");
  ReadStateList_t(strm, mi, _sfNew);
}

void ReadColisionBoxes_t(CTStream &strm, CModelInstance &mi)
{
  strm.ExpectID_t("MICB");
  ReadBoxList_t(strm, mi, _sfNew);
  strm.ExpectID_t("AFBB");
  ReadVector_t(strm, mi.mi_boxAllFrames.minvect);
  ReadVector_t(strm, mi.mi_boxAllFrames.maxvect);
}

static void ReadOffsetAndChildrenAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  strm.ExpectID_t("MIOF");
  ReadOffsetAndBone_t(strm, mi);
  strm.ExpectID_t("MICH");
  ReadChildren_t(strm, mi, iDepth);
}

void ReadOffsetAndChildren_t(CTStream &strm, CModelInstance &mi)
{
  ReadOffsetAndChildrenAt_t(strm, mi, 0);
}

static void ReadModelInstanceNewAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  strm.ExpectID_t("MI03");
  ReadInstanceName_t(strm, mi);
  ReadSettings_t(strm, mi);
  ReadMeshInstances_t(strm, mi);
  ReadSkeleton_t(strm, mi);
  ReadAnimSets_t(strm, mi);
  ReadAnimQueue_t(strm, mi);
  ReadColisionBoxes_t(strm, mi);
  ReadOffsetAndChildrenAt_t(strm, mi, iDepth);
  strm.ExpectID_t("ME03");
}

void ReadModelInstanceNew_t(CTStream &strm, CModelInstance &mi)
{
  ReadModelInstanceNewAt_t(strm, mi, 0);
}

/*----------------------------------------------------------------- reading the old form */

// Name, meshes, skeleton, sets, boxes, current box, stretch, colour, queue, offset, parent bone
// and children: the same records in another order, without their IDs.
static void ReadModelInstanceOldAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  strm.ExpectID_t("SKMI");
  ReadInstanceName_t(strm, mi);
  ReadMeshList_t(strm, mi, _sfOld);
  mi.mi_pSkeleton = NULL;
  ReadSkeletonFile_t(strm, mi);
  ReadAnimSetList_t(strm, mi);
  ReadBoxList_t(strm, mi, _sfOld);
  ReadSettings_t(strm, mi);
  ReadStateList_t(strm, mi, _sfOld);
  ReadOffsetAndBone_t(strm, mi);
  ReadChildren_t(strm, mi, iDepth);
}

void ReadModelInstanceOld_t(CTStream &strm, CModelInstance &mi)
{
  ReadModelInstanceOldAt_t(strm, mi, 0);
}

/*----------------------------------------------------------------- either form */

static void ReadModelInstanceAt_t(CTStream &strm, CModelInstance &mi, INDEX iDepth)
{
  const CChunkID cid = strm.PeekID_t();
  if (cid == CChunkID("SKMI")) {
    ReadModelInstanceOldAt_t(strm, mi, iDepth);
  } else if (cid == CChunkID("MI03")) {
    ReadModelInstanceNewAt_t(strm, mi, iDepth);
  } else {
    strm.Throw_t("Unknown model instance format");
  }
}

void ReadModelInstance_t(CTStream &strm, CModelInstance &mi)
{
  ReadModelInstanceAt_t(strm, mi, 0);
}

void SkipModelInstance_t(CTStream &strm)
{
  CModelInstance *pmi = CreateModelInstance("Temp");
  try {
    ReadModelInstance_t(strm, *pmi);
  } catch (...) {
    DeleteModelInstance(pmi);
    throw;
  }
  DeleteModelInstance(pmi);
}

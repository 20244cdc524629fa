/*
 * Builds, edits, copies and takes down trees of model instances. A script's text is parsed into a
 * cleared instance, and the AddMesh_t family obtains each asset from its stock, so that every
 * reference taken has its counterpart in Clear. Copy goes through those same methods, which gives
 * the copy references of its own. A parent owns its children, and an instance has to go through
 * Clear before it is destroyed, as DeleteModelInstance does. Nodes keep no pointer to their
 * parent, so upward searches start from a root the caller supplies. The collision box getters
 * share BoxAt, which also answers when there are no boxes.
 */
#include <Engine/Ska/ModelInstance.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/Functions.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/SmcScript_internal.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CSkeleton.h>

#include <algorithm>

BOOL bRememberSourceFN = FALSE;

void EnableSrcRememberFN(BOOL bEnable)
{
  bRememberSourceFN = bEnable;
}

// A new array of the other elements, assigned in their order, replaces the old one.
template<class Type>
static void RemoveElement(CStaticArray<Type> &at, INDEX iRemoved)
{
  // iRemoved must be a valid index. With any other value nothing is skipped and the loop would
  // write ct elements into an array of ct - 1. Removing 1 from three elements puts 0 at 0 and 2 at
  // 1.
  const INDEX ct = at.Count();
  CStaticArray<Type> atNew;
  atNew.New(ct - 1);
  INDEX iNew = 0;
  for (INDEX i = 0; i < ct; i++) {
    if (i != iRemoved) {
      // The element type's own assignment runs here. For a TextureInstance it moves the binding,
      // so the old array is already unbound when it is cleared.
      atNew[iNew++] = at[i];
    }
  }
  at.Clear();
  at.MoveArray(atNew);
}

// ---------------------------------------------------------------- texture instances

TextureInstance &TextureInstance::operator=(const TextureInstance &tiOther)
{
  // Without this test, assigning an element to itself would end by unbinding the texture it had
  // just bound.
  if (&tiOther == this) {
    return *this;
  }
  // The const is cast away because the source really changes: it loses its binding below.
  TextureInstance &tiSource = const_cast<TextureInstance &>(tiOther);
  ti_iTextureID = tiSource.ti_iTextureID;
  // the file is already in the stock, so binding it again cannot fail for want of the file
  SetData_t(CTString(CTFileName::convertFromWin32(tiSource.GetName())));
  // The source is unbound last, because until then its binding is what keeps the file in the stock
  // for the call above.
  tiSource.SetData(NULL);
  return *this;
}

void TextureInstance::SetName(CTString strName)
{
  ti_iTextureID = ska_GetIDFromStringTable(strName);
}

// ---------------------------------------------------------------- life

CModelInstance::CModelInstance(void)
  : mi_pSkeleton(NULL), mi_vOffsetPos(0.0f, 0.0f, 0.0f), mi_iParentBoneID(-1), mi_iCurrentBox(-1),
    mi_colModelColor(0xFFFFFFFFUL), mi_vStretch(1.0f, 1.0f, 1.0f),
    mi_boxAllFrames(FLOAT3D(-0.5f, 0.0f, -0.5f), FLOAT3D(0.5f, 2.0f, 0.5f)), mi_iModelID(-1)
{
  mi_aChildren.SetAllocationStep(1);
  mi_aAnimQueue.SetAllocationStep(1);
}

// The other instance is not read. A memberwise copy would share its children and stock references,
// and both instances would then give them back.
CModelInstance::CModelInstance(const CModelInstance &miOther) : CModelInstance()
{
}

CModelInstance::~CModelInstance(void)
{
  // the children and sets are their owners' to give back; only the pointer storage goes
  mi_aChildren.Clear();
  mi_aAnimSets.Clear();
}

// Works down the tree, since deleting a child clears that child first. Pointers are set to NULL
// and arrays emptied, so a second call finds nothing to give back. Name, offset, colour, stretch,
// current box number and all-frames box stay as they were.
void CModelInstance::Clear(void)
{
  // The child leaves the container before it is deleted, so the container holds no pointer to
  // freed memory and each pass shortens the list by one.
  while (mi_aChildren.Count() > 0) {
    CModelInstance *pmiChild = mi_aChildren.Pointer(0);
    mi_aChildren.Remove(pmiChild);
    DeleteModelInstance(pmiChild);
  }
  for (INDEX iMesh = 0; iMesh < mi_aMeshInstances.Count(); iMesh++) {
    MeshInstance &mshi = mi_aMeshInstances[iMesh];
    if (mshi.mshi_pMesh != NULL) {
      _pMeshStock->Release(mshi.mshi_pMesh);
      mshi.mshi_pMesh = NULL;
    }
    for (INDEX iTex = 0; iTex < mshi.mshi_aTextures.Count(); iTex++) {
      mshi.mshi_aTextures[iTex].SetData(NULL);
    }
  }
  mi_aMeshInstances.Clear();
  if (mi_pSkeleton != NULL) {
    _pSkeletonStock->Release(mi_pSkeleton);
    mi_pSkeleton = NULL;
  }
  for (INDEX iSet = 0; iSet < mi_aAnimSets.Count(); iSet++) {
    _pAnimSetStock->Release(mi_aAnimSets.Pointer(iSet));
  }
  mi_aAnimSets.Clear();
  mi_aColisionBoxes.Clear();
  mi_aAnimQueue.Clear();
}

void CModelInstance::SetName(CTString strName)
{
  mi_strName = strName;
  mi_iModelID = ska_GetIDFromStringTable(strName);
}

CModelInstance *CreateModelInstance(CTString strName)
{
  CModelInstance *pmi = new CModelInstance;
  pmi->SetName(strName);
  return pmi;
}

// Clear has to come before delete, because the destructor gives back neither children nor stock
// references. A parent is not told, so a node still hanging in a tree must be taken out of it
// first, as Clear does with its children.
void DeleteModelInstance(CModelInstance *pmi)
{
  if (pmi == NULL) {
    return;
  }
  pmi->Clear();
  delete pmi;
}

void ParseSmcFile_t(CModelInstance &mi, const CTString &fnmSmcFile)
{
  // Clearing comes before the file is loaded, so a script that cannot be read leaves the instance
  // empty and not with its old content.
  mi.Clear();
  CTFileName fnmScript = CTString(CTFileName::convertFromWin32(fnmSmcFile.str_String));
  try {
    fnmScript.RemoveApplicationPath_t();
  } catch (char *) {
    // a name outside the installation is read as it stands
  }
  CTString strText;
  strText.Load_t(fnmScript);
  SMCParseText_t(mi, fnmScript.str_String, strText.str_String);
}

// Does not clear the instance; ParseSmcFile_t does that beforehand. An error thrown while building
// is caught and kept, so that control still reaches SMCEndParse_t.
void SMCParseText_t(CModelInstance &mi, const char *strName, const char *strText)
{
  SMCStartParse();
  // The parser takes no argument and finds the instance to fill through this global, so it must be
  // set before engine_ska_yyparse runs.
  _yy_mi = &mi;
  try {
    SMCPushBuffer(strName, strText, TRUE);
    // syntax errors are printed by the parser: the instance keeps what was built before them
    engine_ska_yyparse();
  } catch (char *strError) {
    SMCKeepError(strError);
  }
  // every buffer the parse left is freed before anything is thrown on
  SMCEndParse_t();
}

CModelInstance *ParseSmcFile_t(const CTString &fnmSmcFile)
{
  CModelInstance *pmi = CreateModelInstance("Temp");
  try {
    ParseSmcFile_t(*pmi, fnmSmcFile);
  } catch (char *) {
    // the stock references of what was built go back with it
    DeleteModelInstance(pmi);
    throw;
  }
  return pmi;
}

// ---------------------------------------------------------------- assets

void CModelInstance::AddMesh_t(const CTFileName &fnmMesh)
{
  // The entry is made before the mesh is obtained, so a failed load leaves it at index ctOld with
  // a NULL mesh. Clear and CopyMeshInstance test for NULL for that reason.
  const INDEX ctOld = mi_aMeshInstances.Count();
  mi_aMeshInstances.Expand(ctOld + 1);
  mi_aMeshInstances[ctOld].mshi_pMesh = _pMeshStock->Obtain_t(fnmMesh);
}

void CModelInstance::AddSkeleton_t(const CTFileName &fnmSkeleton)
{
  // The new skeleton is obtained before the old one is released. If obtaining throws, the old one
  // stays in place, and if both are the same file its reference count does not drop to zero in
  // between.
  CSkeleton *pskl = _pSkeletonStock->Obtain_t(fnmSkeleton);
  // the instance holds one reference per asset, so the one it replaces goes back
  if (mi_pSkeleton != NULL) {
    _pSkeletonStock->Release(mi_pSkeleton);
  }
  mi_pSkeleton = pskl;
}

void CModelInstance::AddAnimSet_t(const CTFileName &fnmAnimSet)
{
  mi_aAnimSets.Add(_pAnimSetStock->Obtain_t(fnmAnimSet));
}

void CModelInstance::AddTexture_t(const CTFileName &fnmTexture, CTString strName, MeshInstance *pmshi)
{
  if (pmshi == NULL) {
    const INDEX ctMeshes = mi_aMeshInstances.Count();
    if (ctMeshes == 0) {
      ThrowF_t("Error adding texture\nMesh instance does not exists");
    }
    pmshi = &mi_aMeshInstances[ctMeshes - 1];
  }
  const INDEX ctOld = pmshi->mshi_aTextures.Count();
  pmshi->mshi_aTextures.Expand(ctOld + 1);
  // The reference is taken after Expand, because growing the array may move its elements. Pointers
  // to this mesh's textures from before the call are stale for the same reason.
  TextureInstance &ti = pmshi->mshi_aTextures[ctOld];
  // If this throws, the new entry stays in the array without a name, its ID still -1.
  ti.SetData_t(fnmTexture);
  ti.SetName(strName);
}

void CModelInstance::RemoveTexture(TextureInstance *pti, MeshInstance *pmshi)
{
  CStaticArray<TextureInstance> &ati = pmshi->mshi_aTextures;
  const INDEX ct = ati.Count();
  INDEX iRemoved = -1;
  for (INDEX i = 0; i < ct; i++) {
    // The match is by address and not by ID, so pti must point into this very mesh's array.
    if (&ati[i] == pti) {
      iRemoved = i;
    }
  }
  if (iRemoved < 0) {
    return;
  }
  // RemoveElement does not assign this element on, so its binding has to be dropped here.
  // Afterwards pti and other pointers into the array are stale, as the array has been replaced.
  pti->SetData(NULL);
  RemoveElement(ati, iRemoved);
}

TextureInstance *CModelInstance::FindTexureInstance(INDEX iTexID)
{
  for (INDEX iMesh = 0; iMesh < mi_aMeshInstances.Count(); iMesh++) {
    TextureInstance *pti = FindTexureInstance(iTexID, mi_aMeshInstances[iMesh]);
    if (pti != NULL) {
      return pti;
    }
  }
  return NULL;
}

TextureInstance *CModelInstance::FindTexureInstance(INDEX iTexID, MeshInstance &mshi)
{
  for (INDEX iTex = 0; iTex < mshi.mshi_aTextures.Count(); iTex++) {
    if (mshi.mshi_aTextures[iTex].ti_iTextureID == iTexID) {
      return &mshi.mshi_aTextures[iTex];
    }
  }
  return NULL;
}

// ---------------------------------------------------------------- tree

void CModelInstance::AddChild(CModelInstance *pmiChild, INDEX iParentBoneID)
{
  if (pmiChild == NULL) {
    return;
  }
  // the node's own depth is not known here: its subtree at least must fit
  if (pmiChild->GetChildDepth() + 1 > MI_MAXCHILDDEPTH) {
    // A child with 63 levels below it makes 64 and is accepted; one with 64 makes 65 and is
    // refused. A refused child still belongs to the caller.
    CPrintF(TRANS("Model instance '%s' is not added: more than %d levels of children\n"),
            RemoteText(pmiChild->mi_strName).str_String, MI_MAXCHILDDEPTH);
    return;
  }
  mi_aChildren.Add(pmiChild);
  // With 0 or a negative ID the child keeps the bone it already has, such as one given by
  // SetParentBone.
  if (iParentBoneID > 0) {
    pmiChild->mi_iParentBoneID = iParentBoneID;
  }
}

// Takes the deepest child's depth plus one. A node with a child and a grandchild answers 2, the
// child 1 and the grandchild 0.
INDEX CModelInstance::GetChildDepth(void)
{
  INDEX ctDepth = 0;
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    ctDepth = std::max(ctDepth, mi_aChildren[i].GetChildDepth() + 1);
  }
  return ctDepth;
}

void CModelInstance::RemoveChild(CModelInstance *pmiChild)
{
  if (pmiChild == NULL || pmiChild == this || !mi_aChildren.IsMember(pmiChild)) {
    return;
  }
  mi_aChildren.Remove(pmiChild);
}

// Both parents are checked before anything moves, so a refused call leaves the tree as it was. The
// old parent must really hold this node: RemoveChild passes over a non-child silently, and the
// node would end up with two owners. Bone and offset are kept.
void CModelInstance::ChangeParent(CModelInstance *pmiOldParent, CModelInstance *pmiNewParent)
{
  if (pmiOldParent == NULL) {
    CPrintF("Model Instance doesn't have a parent\n");
    return;
  }
  if (pmiNewParent == NULL) {
    CPrintF("New parent of model instance is NULL\n");
    return;
  }
  pmiOldParent->RemoveChild(this);
  pmiNewParent->mi_aChildren.Add(this);
}

// Searches downward from pmiRoot for the node whose children include this one. The root itself has
// no such node and gives NULL.
CModelInstance *CModelInstance::GetParent(CModelInstance *pmiRoot)
{
  if (pmiRoot == NULL) {
    return NULL;
  }
  if (pmiRoot->mi_aChildren.IsMember(this)) {
    return pmiRoot;
  }
  for (INDEX i = 0; i < pmiRoot->mi_aChildren.Count(); i++) {
    CModelInstance *pmiParent = GetParent(pmiRoot->mi_aChildren.Pointer(i));
    if (pmiParent != NULL) {
      return pmiParent;
    }
  }
  return NULL;
}

// Each child's whole subtree is searched before its next sibling, so in a recursive search a deep
// match under the first child wins over the second child itself. This node's own ID is not tested.
CModelInstance *CModelInstance::GetChild(INDEX iChildID, BOOL bRecursive)
{
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    CModelInstance *pmiChild = mi_aChildren.Pointer(i);
    if (pmiChild->mi_iModelID == iChildID) {
      return pmiChild;
    }
    if (bRecursive) {
      CModelInstance *pmiFound = pmiChild->GetChild(iChildID, TRUE);
      if (pmiFound != NULL) {
        return pmiFound;
      }
    }
  }
  return NULL;
}

// Climbs while the parent's script name is the same, ignoring case, and returns the last node
// reached. With a root from a.smc, its child B and B's child C from b.smc, both C and B answer B.
// NULL means that no ancestor came from another script, as for the root.
CModelInstance *CModelInstance::GetFirstNonReferencedParent(CModelInstance *pmiRoot)
{
  CModelInstance *pmiReached = this;
  for (CModelInstance *pmiParent = GetParent(pmiRoot); pmiParent != NULL;
       pmiParent = pmiParent->GetParent(pmiRoot)) {
    if (strcasecmp(pmiParent->mi_fnmSourceFile.str_String, mi_fnmSourceFile.str_String) != 0) {
      return pmiReached;
    }
    pmiReached = pmiParent;
  }
  return NULL;
}

// ---------------------------------------------------------------- offset, stretch, colour

void CModelInstance::SetOffset(FLOAT fOffset[6])
{
  mi_vOffsetPos = FLOAT3D(fOffset[0], fOffset[1], fOffset[2]);
  SetOffsetRot(ANGLE3D(fOffset[3], fOffset[4], fOffset[5]));
}

void CModelInstance::SetOffsetRot(ANGLE3D aRot)
{
  mi_qOffsetRot.FromEuler(aRot);
}

ANGLE3D CModelInstance::GetOffsetRot(void)
{
  FLOATmatrix3D m;
  mi_qOffsetRot.ToMatrix(m);
  ANGLE3D a;
  // The angles are worked out anew from the rotation, so they may differ from those passed to
  // SetOffsetRot while describing the same orientation.
  DecomposeRotationMatrix(a, m);
  return a;
}

void CModelInstance::StretchSingleModel(const FLOAT3D &vStretch)
{
  mi_vStretch = vStretch;
  // No component may be zero, as each is divided into 1. A stretch of 2 here hands 0.5 to the
  // children, replacing the stretch they had.
  const FLOAT3D vInverse(1.0f / vStretch(1), 1.0f / vStretch(2), 1.0f / vStretch(3));
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    mi_aChildren[i].StretchSingleModel(vInverse);
  }
}

void CModelInstance::SetModelColor(COLOR colModel)
{
  mi_colModelColor = colModel;
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    mi_aChildren[i].SetModelColor(colModel);
  }
}

// ---------------------------------------------------------------- collision boxes

void CModelInstance::AddColisionBox(CTString strName, FLOAT3D vMin, FLOAT3D vMax)
{
  const INDEX ctOld = mi_aColisionBoxes.Count();
  mi_aColisionBoxes.Expand(ctOld + 1);
  ColisionBox &cb = mi_aColisionBoxes[ctOld];
  cb.cb_vMin = vMin;
  cb.cb_vMax = vMax;
  cb.cb_strName = strName;
  cb.cb_iBoxID = ska_GetIDFromStringTable(strName);
  mi_iCurrentBox = 0;
}

void CModelInstance::RemoveColisionBox(INDEX iBox)
{
  const INDEX ct = mi_aColisionBoxes.Count();
  if (iBox < 0 || iBox >= ct) {
    return;
  }
  // Boxes behind iBox move down one index, so indices obtained earlier have to be looked up again
  // by ID.
  RemoveElement(mi_aColisionBoxes, iBox);
}

INDEX CModelInstance::GetColisionBoxIndex(INDEX iBoxID)
{
  for (INDEX i = 0; i < mi_aColisionBoxes.Count(); i++) {
    if (mi_aColisionBoxes[i].cb_iBoxID == iBoxID) {
      return i;
    }
  }
  // This 0 cannot be told from a match at index 0.
  return 0;
}

// Entities ask for boxes before any is added and the movement code may leave a stale current
// box, so no index reads outside the array.
const ColisionBox &CModelInstance::BoxAt(INDEX iBox)
{
  if (mi_aColisionBoxes.Count() == 0) {
    // One static box serves all instances and is refilled on each such call, so the reference must
    // be used before the next request. Writing to it does not reach mi_boxAllFrames.
    static ColisionBox cbAllFrames;
    cbAllFrames.cb_vMin = mi_boxAllFrames.Min();
    cbAllFrames.cb_vMax = mi_boxAllFrames.Max();
    return cbAllFrames;
  }
  // With three boxes, 7 gives box 2 and -1 gives box 0. The empty case has to be handled first,
  // since the upper bound would be -1.
  return mi_aColisionBoxes[Clamp(iBox, (INDEX)0, mi_aColisionBoxes.Count() - 1)];
}

ColisionBox &CModelInstance::GetColisionBox(INDEX iBox)
{
  // The const comes only from BoxAt's return type. With boxes present the caller gets the stored
  // element, and writing to it changes the instance.
  return const_cast<ColisionBox &>(BoxAt(iBox));
}

ColisionBox &CModelInstance::GetCurrentColisionBox(void)
{
  // An index past the end falls back to box 0 here, where BoxAt alone would take the last: with
  // three boxes, 5 gives 0 and not 2.
  const INDEX iBox = mi_iCurrentBox < mi_aColisionBoxes.Count() ? mi_iCurrentBox : 0;
  return const_cast<ColisionBox &>(BoxAt(iBox < 0 ? 0 : iBox));
}

// Sorts the corners axis by axis, since boxes are stored as given. Corners (1, 0, 0) and (-1, 2,
// 3) become (-1, 0, 0) and (1, 2, 3).
static FLOATaabbox3D &OrderedBox(FLOATaabbox3D &box, const FLOAT3D &v0, const FLOAT3D &v1)
{
  FLOAT3D vMin, vMax;
  for (INDEX i = 1; i <= 3; i++) {
    vMin(i) = v0(i) < v1(i) ? v0(i) : v1(i);
    vMax(i) = v0(i) < v1(i) ? v1(i) : v0(i);
  }
  box = FLOATaabbox3D(vMin, vMax);
  return box;
}

FLOATaabbox3D &CModelInstance::GetCurrentColisionBox(FLOATaabbox3D &box)
{
  const ColisionBox &cb = GetCurrentColisionBox();
  return OrderedBox(box, cb.cb_vMin, cb.cb_vMax);
}

FLOATaabbox3D &CModelInstance::GetAllFramesBBox(FLOATaabbox3D &box)
{
  return OrderedBox(box, mi_boxAllFrames.Min(), mi_boxAllFrames.Max());
}

FLOAT3D CModelInstance::GetCollisionBoxMin(INDEX iBox)
{
  return BoxAt(iBox).cb_vMin;
}

FLOAT3D CModelInstance::GetCollisionBoxMax(INDEX iBox)
{
  return BoxAt(iBox).cb_vMax;
}

// Sizes are compared exactly, y with z first, so a cube answers 2. Size (1, 1, 2) gives 0 and (1,
// 2, 1) gives 1, and so does (1, 2, 3), where no two sizes agree.
INDEX CModelInstance::GetCollisionBoxDimensionEquality(INDEX iBox)
{
  const ColisionBox &cb = BoxAt(iBox);
  const FLOAT3D vSize = cb.cb_vMax - cb.cb_vMin;
  if (vSize(2) == vSize(3)) {
    return 2;
  }
  return vSize(1) == vSize(2) ? 0 : 1;
}

// ---------------------------------------------------------------- rendering

void CModelInstance::GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                                      FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fMipFactor)
{
  RM_SetObjectPlacement(mRotation, vPosition);
  RM_GetModelVertices(*this, avVertices, mRotation, vPosition, fNormalOffset, fMipFactor);
}

void CModelInstance::AddSimpleShadow(FLOAT fIntensity, FLOATplane3D &plShadowPlane)
{
  RM_SetObjectMatrices(*this);
  RM_AddSimpleShadow_View(*this, fIntensity, plShadowPlane);
}

// ---------------------------------------------------------------- copying

// A mesh instance left without its mesh by a failed load is copied as it is. The assets are in
// the stocks already, held by the original, so obtaining them again cannot fail.
void CModelInstance::CopyMeshInstance(CModelInstance &miOther)
{
  for (INDEX iMesh = 0; iMesh < miOther.mi_aMeshInstances.Count(); iMesh++) {
    MeshInstance &mshiSrc = miOther.mi_aMeshInstances[iMesh];
    // Either branch below appends exactly one entry, so ctOld is the new entry's index in both
    // cases.
    const INDEX ctOld = mi_aMeshInstances.Count();
    if (mshiSrc.mshi_pMesh != NULL) {
      AddMesh_t(mshiSrc.mshi_pMesh->GetName());
    } else {
      mi_aMeshInstances.Expand(ctOld + 1);
    }
    MeshInstance &mshi = mi_aMeshInstances[ctOld];
    for (INDEX iTex = 0; iTex < mshiSrc.mshi_aTextures.Count(); iTex++) {
      TextureInstance &tiSrc = mshiSrc.mshi_aTextures[iTex];
      // Only the ID is stored, so the name is fetched back from the string table for AddTexture_t
      // to register again.
      AddTexture_t(tiSrc.GetName(), ska_GetStringFromTable(tiSrc.ti_iTextureID), &mshi);
    }
  }
}

// The other instance must be neither this one nor one of its descendants, because this one is
// cleared, children included, before anything is read.
void CModelInstance::Copy(CModelInstance &miOther)
{
  CopyAt(miOther, 0);
}

void CModelInstance::CopyAt(CModelInstance &miOther, INDEX iDepth)
{
  Clear();
  mi_aAnimQueue = miOther.mi_aAnimQueue;
  mi_iCurrentBox = miOther.mi_iCurrentBox;
  mi_colModelColor = miOther.mi_colModelColor;
  mi_iParentBoneID = miOther.mi_iParentBoneID;
  mi_vOffsetPos = miOther.mi_vOffsetPos;
  mi_qOffsetRot = miOther.mi_qOffsetRot;
  mi_strName = miOther.mi_strName;
  mi_iModelID = miOther.mi_iModelID;
  mi_aColisionBoxes.CopyArray(miOther.mi_aColisionBoxes);
  mi_fnmSourceFile = miOther.mi_fnmSourceFile;
  mi_vStretch = miOther.mi_vStretch;
  // the stocks hand out the same assets again, one reference each
  CopyMeshInstance(miOther);
  if (miOther.mi_pSkeleton != NULL) {
    AddSkeleton_t(miOther.mi_pSkeleton->GetName());
  }
  for (INDEX iSet = 0; iSet < miOther.mi_aAnimSets.Count(); iSet++) {
    AddAnimSet_t(miOther.mi_aAnimSets[iSet].GetName());
  }
  if (miOther.mi_aChildren.Count() > 0 && iDepth >= MI_MAXCHILDDEPTH) {
    // Nodes at levels 0 to 63 copy their children, so a copy reaches level 64 at most. The node
    // that stops here has everything but its children.
    CPrintF(TRANS("Children of model instance '%s' are not copied: more than %d levels of children\n"),
            RemoteText(mi_strName).str_String, MI_MAXCHILDDEPTH);
    return;
  }
  for (INDEX iChild = 0; iChild < miOther.mi_aChildren.Count(); iChild++) {
    // The name is a placeholder: CopyAt overwrites both name and ID.
    CModelInstance *pmiChild = CreateModelInstance("Temp");
    pmiChild->CopyAt(miOther.mi_aChildren[iChild], iDepth + 1);
    // AddChild is not needed, as iDepth already limits the levels and CopyAt has brought the bone
    // over.
    mi_aChildren.Add(pmiChild);
  }
}

void CModelInstance::Synchronize(CModelInstance &miOther)
{
  mi_aAnimQueue = miOther.mi_aAnimQueue;
  mi_vOffsetPos = miOther.mi_vOffsetPos;
  mi_qOffsetRot = miOther.mi_qOffsetRot;
  mi_iParentBoneID = miOther.mi_iParentBoneID;
  mi_colModelColor = miOther.mi_colModelColor;
  mi_vStretch = miOther.mi_vStretch;
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    CModelInstance &miChild = mi_aChildren[i];
    // Only direct children are searched, so the two trees are matched level by level. A child
    // without a partner keeps its state, and children sharing an ID all follow the first partner
    // with it.
    CModelInstance *pmiPartner = miOther.GetChild(miChild.mi_iModelID, FALSE);
    if (pmiPartner != NULL) {
      miChild.Synchronize(*pmiPartner);
    }
  }
}

INDEX CModelInstance::GetUsedMemory(void)
{
  INDEX slMemory = sizeof(CModelInstance);
  for (INDEX iMesh = 0; iMesh < mi_aMeshInstances.Count(); iMesh++) {
    slMemory += sizeof(MeshInstance) + mi_aMeshInstances[iMesh].mshi_aTextures.Count() * sizeof(TextureInstance);
  }
  slMemory += mi_aColisionBoxes.Count() * sizeof(ColisionBox);
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    // A child's total already includes its own record, so none is added for it here.
    slMemory += mi_aChildren[i].GetUsedMemory();
  }
  return slMemory;
}

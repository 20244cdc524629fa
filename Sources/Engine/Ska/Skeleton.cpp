// The skeleton's services, its ".bs" file and the parents-first sort that tools run on freshly
// converted skeletons.
//
// The file: chunk "SKEL", an INDEX version, the LOD count, then each LOD: its source file,
// distance, bone count and bones (name, parent name, absolute placement, relative position and
// rotation, offset and bone length). Names are stored as strings, a root's parent as "".
// The reader checks every count before it allocates; a file that fails is damaged and throws
// "Invalid skeleton data" with the skeleton's name.

#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Ska/SkaFile_internal.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// bytes of the smallest record of each kind: what a count of them must leave room for
static const SQUAD _sqMinLODBytes = 12;        // source name, distance and bone count
static const SQUAD _sqMinBoneBytes = 8 + 21 * 4; // two names and 21 values

// the sort's working state: empty outside SortSkeleton
static CStaticArray<SkeletonBone> _aSortArray;
static INDEX ctSortBones = 0;

// ---------------------------------------------------------------- matrices

void MatrixMultiply(FLOAT (&c)[12], const FLOAT (&m)[12], const FLOAT (&n)[12])
{
  ASSERT(&c != &m && &c != &n);
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    const FLOAT *pm = &m[iRow * 4];
    for (INDEX iCol = 0; iCol < 4; iCol++) {
      c[iRow * 4 + iCol] = pm[0] * n[iCol] + pm[1] * n[4 + iCol] + pm[2] * n[8 + iCol];
    }
    c[iRow * 4 + 3] += pm[3];
  }
}

void MatrixMultiplyCP(FLOAT (&c)[12], const FLOAT (&m)[12], const FLOAT (&n)[12])
{
  FLOAT mm[12], nn[12];
  for (INDEX i = 0; i < 12; i++) {
    mm[i] = m[i];
    nn[i] = n[i];
  }
  MatrixMultiply(c, mm, nn);
}

// ---------------------------------------------------------------- the skeleton

CSkeleton::~CSkeleton(void)
{
  Clear();
}

void CSkeleton::Clear(void)
{
  skl_aSkeletonLODs.Clear();
}

INDEX CSkeleton::GetUsedMemory(void)
{
  SQUAD sqBytes = sizeof(CSkeleton);
  for (INDEX iLod = 0; iLod < skl_aSkeletonLODs.Count(); iLod++) {
    sqBytes += sizeof(SkeletonLOD) + (SQUAD)skl_aSkeletonLODs[iLod].slod_aBones.Count() * sizeof(SkeletonBone);
  }
  return (INDEX)sqBytes;
}

INDEX CSkeleton::FindBoneInLOD(INDEX iBoneID, INDEX iSkeletonLod)
{
  if (skl_aSkeletonLODs.Count() == 0) {
    return -1;
  }
  CStaticArray<SkeletonBone> &aBones = skl_aSkeletonLODs[iSkeletonLod].slod_aBones;
  for (INDEX i = 0; i < aBones.Count(); i++) {
    if (aBones[i].sb_iID == iBoneID) {
      return i;
    }
  }
  return -1;
}

void CSkeleton::AddSkletonLod(SkeletonLOD &slod)
{
  // copied first: the LOD may be one of this skeleton's, which growing the array moves
  SkeletonLOD slodCopy;
  slodCopy = slod;
  const INDEX ctLods = skl_aSkeletonLODs.Count();
  skl_aSkeletonLODs.Expand(ctLods + 1);
  skl_aSkeletonLODs[ctLods] = slodCopy;
}

void CSkeleton::RemoveSkeletonLod(SkeletonLOD *pslodRemove)
{
  const INDEX ctLods = skl_aSkeletonLODs.Count();
  ASSERT(ctLods > 0 && pslodRemove >= &skl_aSkeletonLODs[0] && pslodRemove < &skl_aSkeletonLODs[0] + ctLods);
  CStaticArray<SkeletonLOD> aNew;
  aNew.New(ctLods - 1);
  INDEX iNew = 0;
  for (INDEX i = 0; i < ctLods; i++) {
    if (&skl_aSkeletonLODs[i] != pslodRemove) {
      aNew[iNew++] = skl_aSkeletonLODs[i];
    }
  }
  skl_aSkeletonLODs.MoveArray(aNew);
}

void CSkeleton::CalculateAbsoluteTransformations(INDEX iSkeletonLod)
{
  CStaticArray<SkeletonBone> &aBones = skl_aSkeletonLODs[iSkeletonLod].slod_aBones;
  for (INDEX i = 0; i < aBones.Count(); i++) {
    SkeletonBone &sb = aBones[i];
    if (sb.sb_iParentID < 0) {
      continue;
    }
    const INDEX iParent = FindBoneInLOD(sb.sb_iParentID, iSkeletonLod);
    if (iParent >= 0) {
      MatrixMultiplyCP(sb.sb_mAbsPlacement, aBones[iParent].sb_mAbsPlacement, sb.sb_mAbsPlacement);
    }
  }
}

void CSkeleton::SortSkeletonRecursive(INDEX iParentID, INDEX iSkeletonLod)
{
  if (iParentID == -1) {
    ctSortBones = 0;
  }
  CStaticArray<SkeletonBone> &aBones = skl_aSkeletonLODs[iSkeletonLod].slod_aBones;
  for (INDEX i = 0; i < aBones.Count(); i++) {
    // a bone that is its own ancestor would be placed again and again: the array bounds it
    if (aBones[i].sb_iParentID == iParentID && ctSortBones < _aSortArray.Count()) {
      _aSortArray[ctSortBones++] = aBones[i];
    }
  }
  for (INDEX i = 0; i < aBones.Count(); i++) {
    if (aBones[i].sb_iParentID == iParentID && aBones[i].sb_iID != -1 && ctSortBones < _aSortArray.Count()) {
      SortSkeletonRecursive(aBones[i].sb_iID, iSkeletonLod);
    }
  }
}

void CSkeleton::SortSkeleton(void)
{
  for (INDEX iLod = 0; iLod < skl_aSkeletonLODs.Count(); iLod++) {
    SkeletonLOD &slod = skl_aSkeletonLODs[iLod];
    _aSortArray.New(slod.slod_aBones.Count());
    SortSkeletonRecursive(-1, iLod);
    // bones whose parents are not in the LOD are not reached: their slots at the end stay
    // default bones (roots without a name)
    slod.slod_aBones.MoveArray(_aSortArray);
    ctSortBones = 0;
    CalculateAbsoluteTransformations(iLod);
  }
}

// ---------------------------------------------------------------- the file

static INDEX ReadCount_t(CSkeleton &skl, CTStream *pstr, SQUAD sqRecordBytes)
{
  return SkaReadCount_t(pstr, sqRecordBytes, skl, "Invalid skeleton data");
}

static void ReadFloats_t(CTStream *pstr, FLOAT *pf, INDEX ct)
{
  pstr->Read_t(pf, ct * (SLONG)sizeof(FLOAT));
}

static void ReadBone_t(CSkeleton &skl, CTStream *pstr, CStaticArray<SkeletonBone> &aBones, INDEX iBone)
{
  SkeletonBone &sb = aBones[iBone];
  CTString strName, strParent;
  *pstr >> strName >> strParent;
  sb.sb_iID = ska_GetIDFromStringTable(strName);
  sb.sb_iParentID = ska_GetIDFromStringTable(strParent);
  ReadFloats_t(pstr, sb.sb_mAbsPlacement, 12);
  ReadFloats_t(pstr, &sb.sb_vRelPosition(1), 3);
  ReadFloats_t(pstr, &sb.sb_qRelRotation.q_w, 4);
  *pstr >> sb.sb_fOffsetLength >> sb.sb_fBoneLength;
  // the renderer places a bone after its parent: a parent not already read cannot be one
  if (sb.sb_iParentID != -1) {
    BOOL bParentBefore = FALSE;
    for (INDEX i = 0; i < iBone && !bParentBefore; i++) {
      bParentBefore = aBones[i].sb_iID == sb.sb_iParentID;
    }
    if (!bParentBefore) {
      CPrintF("File '%s': bone '%s' has no parent before it, made a root\n", (const char *)skl.ser_FileName,
              RemoteText(strName).str_String);
      sb.sb_iParentID = -1;
    }
  }
}

void CSkeleton::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CChunkID("SKEL"));
  INDEX iVersion;
  *istrFile >> iVersion;
  if (iVersion != SKELETON_VERSION) {
    ThrowF_t(TRANS("File '%s'.\nInvalid skeleton file version.\nExpected Ver \"%d\" but found \"%d\"\n"),
             (const char *)istrFile->strm_strName, SKELETON_VERSION, iVersion);
  }
  INDEX ctLods;
  *istrFile >> ctLods;
  CStaticArray<SkeletonLOD> aLods;
  // a count below 1 is a skeleton without LODs
  if (ctLods > 0) {
    SkaCheckCount_t(istrFile, ctLods, _sqMinLODBytes, *this, "Invalid skeleton data");
    aLods.New(ctLods);
  }
  for (INDEX iLod = 0; iLod < aLods.Count(); iLod++) {
    SkeletonLOD &slod = aLods[iLod];
    *istrFile >> slod.slod_strSourceFile >> slod.slod_fMaxDistance;
    const INDEX ctBones = ReadCount_t(*this, istrFile, _sqMinBoneBytes);
    slod.slod_aBones.New(ctBones);
    for (INDEX iBone = 0; iBone < ctBones; iBone++) {
      ReadBone_t(*this, istrFile, slod.slod_aBones, iBone);
    }
  }
  // a damaged file leaves the skeleton as it was
  skl_aSkeletonLODs.MoveArray(aLods);
}

void CSkeleton::Write_t(CTStream *ostrFile)
{
  ostrFile->WriteID_t(CChunkID("SKEL"));
  *ostrFile << (INDEX)SKELETON_VERSION;
  *ostrFile << skl_aSkeletonLODs.Count();
  for (INDEX iLod = 0; iLod < skl_aSkeletonLODs.Count(); iLod++) {
    SkeletonLOD &slod = skl_aSkeletonLODs[iLod];
    *ostrFile << slod.slod_strSourceFile << slod.slod_fMaxDistance;
    *ostrFile << slod.slod_aBones.Count();
    for (INDEX iBone = 0; iBone < slod.slod_aBones.Count(); iBone++) {
      SkeletonBone &sb = slod.slod_aBones[iBone];
      *ostrFile << ska_GetStringFromTable(sb.sb_iID) << ska_GetStringFromTable(sb.sb_iParentID);
      ostrFile->Write_t(sb.sb_mAbsPlacement, 12 * sizeof(FLOAT));
      ostrFile->Write_t(&sb.sb_vRelPosition(1), 3 * sizeof(FLOAT));
      ostrFile->Write_t(&sb.sb_qRelRotation.q_w, 4 * sizeof(FLOAT));
      *ostrFile << sb.sb_fOffsetLength << sb.sb_fBoneLength;
    }
  }
}

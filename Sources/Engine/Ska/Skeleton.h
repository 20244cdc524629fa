#pragma once
// A skeleton: the bones that animate a skeletal mesh, shared through the skeleton stock by file
// name. Each level of detail lists its bones with their names, parents, rest placements and
// lengths; the renderer picks a LOD by distance and builds bone matrices from the rest placements
// and the playing animations, skinning meshes whose weight maps carry the bones' names.
//
// Names are skeletal string-table IDs (StringTable.h); a root bone's parent is -1. The ".bs"
// file (chunk "SKEL", version 6) holds absolute rest placements. Tools sort freshly converted
// skeletons parents-first, which also turns parent-relative placements into absolute ones.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Serial.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>

#define SKELETON_VERSION 6

struct SkeletonBone {
  INDEX sb_iID = -1;                                // the bone's name; weight maps and envelopes use it
  INDEX sb_iParentID = -1;                          // the parent's name; -1 for a root
  FLOAT sb_mAbsPlacement[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // 3 rows: rotation, translation
  FLOAT3D sb_vRelPosition = FLOAT3D(0, 0, 0);       // rest placement relative to the parent,
  FLOATquat3D sb_qRelRotation;                      //   used while the bone is not animated
  FLOAT sb_fOffsetLength = 0.0f;                    // length of the offset from the parent
  FLOAT sb_fBoneLength = 0.0f;                      // drawn when bones are shown
};

struct SkeletonLOD {
  FLOAT slod_fMaxDistance = -1.0f;                  // used below this distance
  CStaticArray<SkeletonBone> slod_aBones;           // parents before children once sorted
  CTString slod_strSourceFile;                      // what the LOD was made from; only kept
  // copies are deep, by assignment (the arrays have no copy constructor)
};

class ENGINE_API CSkeleton : public CSerial {
public:
  CStaticArray<SkeletonLOD> skl_aSkeletonLODs;      // in file order; the renderer picks by distance

  CSkeleton(void) {}                                // no LODs
  ~CSkeleton(void) override;                        // Clear
  void Clear(void) override;                        // every LOD gone
  void Read_t(CTStream *istrFile) override;         // replaces the LODs with the file's
  void Write_t(CTStream *ostrFile) override;        // as version 6
  INDEX GetUsedMemory(void) override;               // bytes of the skeleton, its LODs and bones

  INDEX FindBoneInLOD(INDEX iBoneID, INDEX iSkeletonLod); // first bone of that name, or -1
  void AddSkletonLod(SkeletonLOD &slod);            // appends a copy
  void RemoveSkeletonLod(SkeletonLOD *pslodRemove); // one of this skeleton's LODs; order kept
  void SortSkeleton(void);                          // parents first, matrices made absolute
  void SortSkeletonRecursive(INDEX iParentID, INDEX iSkeletonLod); // one step of the sort
  void CalculateAbsoluteTransformations(INDEX iSkeletonLod); // parent-relative to model space
};

// Products of skeletal placements read as affine 4x4 matrices: c = m × n applies n first.
// MatrixMultiply needs c distinct from m and n; MatrixMultiplyCP reads both inputs first.
ENGINE_API void MatrixMultiply(FLOAT (&c)[12], const FLOAT (&m)[12], const FLOAT (&n)[12]);
ENGINE_API void MatrixMultiplyCP(FLOAT (&c)[12], const FLOAT (&m)[12], const FLOAT (&n)[12]);

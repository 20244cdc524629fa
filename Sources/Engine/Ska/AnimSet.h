#pragma once
// An animation set: named skeletal animations, shared through the animation-set stock by file
// name. Per animated bone an animation holds position and rotation keys at frame numbers, and
// per morph map one blend factor a frame. Instances play animations by name ID; the renderer
// samples and blends keys every frame.
//
// The ".ba" file (chunk "ANIM", version 14) always holds full rotation keys. Compressed
// animations pack theirs on load into heading, pitch and angle codes, keeping the full keys
// too only when RememberUnCompresedRotatations asked for it (tools that edit and save sets).
// Optimize thins the keys of freshly converted animations; AnimSetOptimize.cpp holds it.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Serial.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>

#define ANIMSET_VERSION 14

// Keys are aligned in memory; files store them without padding, a 16-bit frame number right
// before the values: 14 bytes a position key, 18 a rotation key.
struct AnimPos {
  UWORD ap_iFrameNum;
  FLOAT3D ap_vPos;                                  // relative to the parent
};
struct AnimRot {
  UWORD ar_iFrameNum;
  FLOATquat3D ar_qRot;                              // w, x, y, z
};

// A rotation key in memory only: the axis' direction as heading and pitch codes
// (code / 65535 × 360 − 180 degrees) and the angle in radians × 182.04167.
struct AnimRotPacked {
  UWORD arp_iFrameNum;
  UWORD arp_uwHeading;
  UWORD arp_uwPitch;
  FLOAT arp_fAngle;
};

struct BoneEnvelope {
  INDEX be_iBoneID = -1;                            // the bone's name
  FLOAT be_mDefaultPos[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // 3 rows: rotation, translation
  CStaticArray<AnimPos> be_apPos;                   // in frame order
  CStaticArray<AnimRot> be_arRot;                   // full keys; empty when packed on load only
  CStaticArray<AnimRotPacked> be_arRotPacked;       // compressed animations only
  FLOAT be_fOffsetLength = 0.0f;                    // the bone's offset length in the animation
  // copies are deep, by assignment (the arrays have no copy constructor)
};

struct MorphEnvelope {
  INDEX me_iMorphMapID = -1;                        // a morph map's name
  CStaticArray<FLOAT> me_afFactors;                 // one per frame
};

struct Animation {
  INDEX an_iID = -1;                                // the animation's name
  INDEX an_iFrames = 0;
  FLOAT an_fSecPerFrame = 0.0f;
  FLOAT an_fThreshold = 0.0f;                       // the key optimiser's tolerance
  BOOL an_bCompressed = FALSE;                      // rotation keys packed on load
  CStaticArray<MorphEnvelope> an_aMorphs;
  CStaticArray<BoneEnvelope> an_aBones;
  CTString an_strSourceFile;                        // what it was made from; only kept
  INDEX an_iReserved = 0;                           // carried through files unread
  // copies are deep, by assignment
};

class ENGINE_API CAnimSet : public CSerial {
public:
  CStaticArray<Animation> as_Anims;                 // in file order

  CAnimSet(void) {}                                 // no animations
  ~CAnimSet(void) override;                         // Clear
  void Clear(void) override;                        // every animation gone
  void Read_t(CTStream *istrFile) override;         // replaces the animations with the file's
  void Write_t(CTStream *ostrFile) override;        // as version 14, full rotation keys only
  INDEX GetUsedMemory(void) override;               // bytes of the set and all its keys

  void AddAnimation(Animation *pan);                // appends a deep copy
  void RemoveAnimation(Animation *pan);             // one of this set's; order kept
  void Optimize(void);                              // every animation at its own threshold
  void OptimizeAnimation(Animation &an, FLOAT fTreshold); // drops keys interpolation rebuilds
};

ENGINE_API extern BOOL bAllRotations;               // compressed sets keep full keys too; FALSE
ENGINE_API void RememberUnCompresedRotatations(BOOL bRemember); // sets bAllRotations

// Spherical interpolation of two rotation keys, along the shorter way, not normalised.
ENGINE_API FLOATquat3D Slerp(FLOAT fT, const FLOATquat3D &q1, const FLOATquat3D &q2);
// The packed form of one rotation key.
ENGINE_API void PackRotation(AnimRotPacked &arp, const AnimRot &ar);

// The optimiser's steps, for tools and tests: the first kept key at or after the index (-1:
// none) and whether the middle of three keys may go under the tolerance. The rotation test
// reads the angles the optimiser took of the envelope's keys.
ENGINE_API INDEX FindNextFrame(INDEX ifnToFind);
ENGINE_API BOOL RemoveRotFrame(AnimRot &ar1, AnimRot &ar2, AnimRot &ar3, FLOAT fTreshold);
ENGINE_API BOOL RemovePosFrame(AnimPos &ap1, AnimPos &ap2, AnimPos &ap3, FLOAT fTreshold);

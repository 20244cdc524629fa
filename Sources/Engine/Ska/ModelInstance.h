#pragma once
// A skeletal model instance: one node of a tree that names its meshes (each with its named
// textures), its skeleton, the animation sets it may play, its queue of animation states, its
// named collision boxes and all-frames box, its colour and stretch, and children hung on bones
// of the parent with an offset. Assets are shared through the stocks: the instance holds one
// stock reference for each asset it names, and Clear gives them all back.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

class CMesh;
class CTStream;
class CSkeleton;
class CAnimSet;

// ---------------------------------------------------------------- animation queue records

// Flags of CModelInstance::AddAnimation; an entry keeps all of them.
#define AE_LOOP         0x01UL   // repeats: the renderer wraps its frame position
#define AE_KEEPPLAYING  0x02UL   // nothing is added when the newest state already plays it
#define AE_NEWSTATE     0x08UL   // first a new empty state fading in over 0.2 s
#define AE_CLONESTATE   0x10UL   // first a new state cloned from the newest (not with AE_NEWSTATE)
#define AE_NOSORT       0x20UL   // appended last instead of sorted in by group

// Seconds a state started by AddAnimation takes to fade in.
#define AN_STATEFADETIME 0.2f

// One animation played within a state.
struct ENGINE_API AnimEntry {
  FLOAT ae_fStartTime;   // tick time it was added
  FLOAT ae_fSpeedMul;    // reciprocal of the speed factor; scales the animation's seconds per frame
  INDEX ae_iAnimID;      // string-table ID of the animation's name
  ULONG ae_ulFlags;      // the flags it was added with, kept whole
  FLOAT ae_fStrength;    // blend weight within its state
  INDEX ae_iGroupID;     // entries of a state stand in ascending group order
};

// A state of the queue: animations played together, fading in over the older states.
struct ENGINE_API AnimList {
  FLOAT al_fStartTime;                   // tick time it was pushed
  FLOAT al_fFadeTime;                    // seconds to fade in; 0 is at full weight at once
  CStaticStackArray<AnimEntry> al_aAnims;

  AnimList(void) : al_fStartTime(0.0f), al_fFadeTime(0.0f) { al_aAnims.SetAllocationStep(1); }
};

// The state's weight now, 0 to 1, at the lerped time of the frame.
ENGINE_API FLOAT CalculateFadeFactor(AnimList &alList);

// ---------------------------------------------------------------- parts of an instance

// A texture bound through the texture stock, known to shaders by the ID of its name.
class ENGINE_API TextureInstance : public CTextureObject {
public:
  INDEX ti_iTextureID;                   // string-table ID of the texture's name

  TextureInstance(void) : ti_iTextureID(-1) {}
  // Moves the binding: this one binds the other's file and the other is unbound. Growing and
  // copying arrays assign their elements, so a texture keeps one binding wherever it lands.
  TextureInstance &operator=(const TextureInstance &tiOther);
  void SetName(CTString strName);        // the name's ID into ti_iTextureID
};

struct ENGINE_API MeshInstance {
  CMesh *mshi_pMesh;                     // from the mesh stock; NULL only while it is loading
  CStaticArray<TextureInstance> mshi_aTextures;

  MeshInstance(void) : mshi_pMesh(NULL) {}
};

// A named collision box; its corners are kept as given.
class ENGINE_API ColisionBox {
public:
  FLOAT3D cb_vMin;
  FLOAT3D cb_vMax;
  CTString cb_strName;
  INDEX cb_iBoxID;                       // string-table ID of the name

  ColisionBox(void) : cb_iBoxID(-1) {}
};

// Levels of children below a root that every reader and writer of instances accepts: scripts,
// copies, AddChild and streams refuse deeper trees, so that whatever is built can be saved and
// read back.
#define MI_MAXCHILDDEPTH 64

// When TRUE the model script reader stores in each node it makes the file that defined it.
ENGINE_API extern BOOL bRememberSourceFN;
ENGINE_API void EnableSrcRememberFN(BOOL bEnable);

// ---------------------------------------------------------------- the instance

class ENGINE_API CModelInstance {
public:
  CSkeleton *mi_pSkeleton;                           // NULL when none
  CStaticArray<MeshInstance> mi_aMeshInstances;      // in the order added
  CStaticArray<ColisionBox> mi_aColisionBoxes;       // in the order added
  CDynamicContainer<CAnimSet> mi_aAnimSets;          // not owned; each holds a stock reference
  CDynamicContainer<CModelInstance> mi_aChildren;    // owned
  CStaticStackArray<AnimList> mi_aAnimQueue;         // oldest state first
  FLOAT3D mi_vOffsetPos;                             // relative to the parent bone
  FLOATquat3D mi_qOffsetRot;
  INDEX mi_iParentBoneID;                            // the parent's bone this node hangs on; -1 none
  INDEX mi_iCurrentBox;                              // box in use, written by the movement code; -1 none
  COLOR mi_colModelColor;                            // 0xRRGGBBAA
  FLOAT3D mi_vStretch;                               // per-axis scale
  FLOATaabbox3D mi_boxAllFrames;                     // holds the model in every frame
  CTFileName mi_fnmSourceFile;                       // script that defined it, while remembering is on
  INDEX mi_iModelID;                                 // string-table ID of the name
  CTString mi_strName;

  CModelInstance(void);                              // the defaults: no assets, white, unstretched
  CModelInstance(const CModelInstance &miOther);     // the defaults too; copying goes through Copy
  CModelInstance &operator=(const CModelInstance &miOther) { return *this; } // nothing: see Copy
  ~CModelInstance(void);                             // own storage only: owners call Clear first
  void Clear(void);                                  // children deleted, assets given back, no boxes nor queue

  // names
  void SetName(CTString strName);
  CTString &GetName(void) { return mi_strName; }
  INDEX &GetID(void) { return mi_iModelID; }

  // assets; stock errors are thrown on and what was added before stays
  void AddMesh_t(const CTFileName &fnmMesh);         // a mesh instance stays, with a NULL mesh on failure
  void AddSkeleton_t(const CTFileName &fnmSkeleton); // the previous skeleton is given back
  void AddAnimSet_t(const CTFileName &fnmAnimSet);
  void AddTexture_t(const CTFileName &fnmTexture, CTString strName, MeshInstance *pmshi); // NULL: the last mesh
  void RemoveTexture(TextureInstance *pti, MeshInstance *pmshi); // a non-member changes nothing
  TextureInstance *FindTexureInstance(INDEX iTexID);             // first over all meshes, or NULL
  TextureInstance *FindTexureInstance(INDEX iTexID, MeshInstance &mshi);

  // tree
  void AddChild(CModelInstance *pmiChild, INDEX iParentBoneID); // a bone ID above 0 is the child's; too deep a child is refused
  INDEX GetChildDepth(void);                         // levels of children below this node, 0 without any
  void RemoveChild(CModelInstance *pmiChild);        // neither cleared nor deleted; a non-child changes nothing
  void SetParentBone(INDEX iParentBoneID) { mi_iParentBoneID = iParentBoneID; }
  void ChangeParent(CModelInstance *pmiOldParent, CModelInstance *pmiNewParent);
  CModelInstance *GetParent(CModelInstance *pmiRoot);            // in the root's tree, or NULL
  CModelInstance *GetChild(INDEX iChildID, BOOL bRecursive);
  CModelInstance *GetFirstNonReferencedParent(CModelInstance *pmiRoot); // topmost node of this one's script

  // offset from the parent bone
  void SetOffset(FLOAT fOffset[6]);                  // position, then heading, pitch, banking in degrees
  void SetOffsetPos(FLOAT3D vPos) { mi_vOffsetPos = vPos; }
  void SetOffsetRot(ANGLE3D aRot);
  FLOAT3D GetOffsetPos(void) { return mi_vOffsetPos; }
  ANGLE3D GetOffsetRot(void);                        // snapped to 0.25 degrees

  // stretch and colour
  void StretchModel(const FLOAT3D &vStretch) { mi_vStretch = vStretch; }
  void StretchSingleModel(const FLOAT3D &vStretch);  // children keep their own size
  COLOR &GetModelColor(void) { return mi_colModelColor; }
  void SetModelColor(COLOR colModel);                // here and in every descendant
  BOOL HasAlpha(void) { return (mi_colModelColor & 0xFF) != 0xFF; }
  BOOL IsModelVisible(FLOAT fMipFactor) { return TRUE; }
  BOOL HasShadow(FLOAT fMipFactor) { return TRUE; }

  // collision boxes; without boxes the getters answer the all-frames box, and an index out
  // of range (the current box included) takes box 0, the clamped ones the nearest box
  void AddColisionBox(CTString strName, FLOAT3D vMin, FLOAT3D vMax); // appended; the current box becomes 0
  void RemoveColisionBox(INDEX iBox);                // the others keep their order; a bad index changes nothing
  INDEX GetColisionBoxIndex(INDEX iBoxID);           // first with that name ID; 0 when none
  ColisionBox &GetColisionBox(INDEX iBox);
  ColisionBox &GetCurrentColisionBox(void);
  FLOATaabbox3D &GetCurrentColisionBox(FLOATaabbox3D &box); // ordered per axis
  FLOATaabbox3D &GetAllFramesBBox(FLOATaabbox3D &box);      // ordered per axis
  FLOAT3D GetCollisionBoxMin(INDEX iBox);            // as stored, the index clamped
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox); // 2 y = z, else 0 x = y, else 1

  // rendering
  void GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                        FLOAT fNormalOffset, FLOAT fMipFactor);
  void AddSimpleShadow(FLOAT fIntensity, FLOATplane3D &plShadowPlane);

  // copying
  void CopyMeshInstance(CModelInstance &miOther);    // the other's meshes and textures obtained again, appended
  void Copy(CModelInstance &miOther);                // deep; the all-frames box stays this one's own; an asset that fails is left out
  void Synchronize(CModelInstance &miOther);         // queue, offset, bone, colour, stretch; children by ID
  INDEX GetUsedMemory(void);                         // records, boxes and children; no queue nor assets

  // animation queue: states oldest first; the operations on "the newest state" do nothing
  // on an empty queue
  void AddAnimation(INDEX iAnimID, ULONG ulFlags, FLOAT fStrength, INDEX iGroupID, FLOAT fSpeed); // see AE_
  BOOL IsAnimationPlaying(INDEX iAnimID);            // the newest state holds it
  BOOL AddFlagsToPlayingAnim(INDEX iAnimID, ULONG ulFlags); // into its first entry in the newest state
  void NewClearState(FLOAT fFadeTime);               // an empty state fading in
  void NewClonedState(FLOAT fFadeTime);              // a copy of the newest state's entries fading in
  void RemAnimation(INDEX iAnimID);                  // every entry of it from the newest state
  void RemAnimsWithID(INDEX iGroupID);               // every entry of that group from the newest state
  void RemovePassedAnimsFromQueue(void);             // the states under a fully faded-in one go
  void StopAllAnimations(FLOAT fFadeTime);           // an empty state here and in every descendant
  void OffSetAnimationQueue(FLOAT fOffsetTime);      // moves the states' start times, not the entries'
  BOOL FindAnimationByID(INDEX iAnimID, INDEX *piAnimSetIndex, INDEX *piAnimIndex); // last set first
  INDEX FindFirstAnimationID(void);                  // first of the first set; -1 none
  FLOAT GetAnimLength(INDEX iAnimID);                // seconds; 0 for an animation no set holds

private:
  void CopyAt(CModelInstance &miOther, INDEX iDepth); // Copy of a node that lies iDepth levels below the root
  const ColisionBox &BoxAt(INDEX iBox);              // the box, or one of the all-frames box without boxes
  AnimList &PushState(FLOAT fFadeTime);              // a new empty state starting now
};

ENGINE_API CModelInstance *CreateModelInstance(CTString strName); // new, named
ENGINE_API void DeleteModelInstance(CModelInstance *pmi);         // cleared and freed; NULL does nothing
// Builds the tree a ".smc" script describes into the instance, cleared first. Loading errors are
// thrown and the instance keeps what was built; syntax errors are printed and the parse ends there.
ENGINE_API void ParseSmcFile_t(CModelInstance &mi, const CTString &fnmSmcFile);
ENGINE_API CModelInstance *ParseSmcFile_t(const CTString &fnmSmcFile); // a new instance; none on errors

// ---------------------------------------------------------------- streams

// The current form, "MI03" to "ME03", block by block; children recursively.
ENGINE_API void WriteModelInstance_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void WriteMeshInstances_t(CTStream &strm, CModelInstance &mi);   // "MSHI": meshes with their textures
ENGINE_API void WriteSkeleton_t(CTStream &strm, CModelInstance &mi);        // "SKEL"
ENGINE_API void WriteAnimSets(CTStream &strm, CModelInstance &mi);          // "ANAS"
ENGINE_API void WriteAnimQueue_t(CTStream &strm, CModelInstance &mi);       // "MIAQ": states, entries by name
ENGINE_API void WriteColisionBoxes(CTStream &strm, CModelInstance &mi);     // "MICB", then "AFBB"
ENGINE_API void WriteOffsetAndChildren(CTStream &strm, CModelInstance &mi); // "MIOF", then "MICH"

// Either form into a new or cleared instance, assets obtained again from the stocks; what was
// read before an error stays.
ENGINE_API void ReadModelInstance_t(CTStream &strm, CModelInstance &mi);    // "SKMI" or "MI03"
ENGINE_API void ReadModelInstanceNew_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadModelInstanceOld_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadMeshInstances_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadSkeleton_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadAnimSets_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadAnimQueue_t(CTStream &strm, CModelInstance &mi);        // entries without a speed get 1
ENGINE_API void ReadColisionBoxes_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void ReadOffsetAndChildren_t(CTStream &strm, CModelInstance &mi);
ENGINE_API void SkipModelInstance_t(CTStream &strm);                        // read and let go, stocks as before

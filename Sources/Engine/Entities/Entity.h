#pragma once
// The entity: the base of everything that lives in a world. CEntity holds identity, flags,
// placement, class, appearance, links and the reference count; CLiveEntity adds health and
// CRationalEntity the state machine with its stack and its one timer. Behaviour comes from the
// classes derived in the entity libraries, which override the virtual operations below.
//
// The engine's own events (EngineEvents.h, translated from EngineEvents.es at build time) and
// the class record (EntityClassRecord.h) are part of this header's interface: generated code
// includes only this file.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Relations.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Entities/EntityEvent.h>
#include <Engine/Entities/EntityPointer.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Base/Anim.h>

#define THINKTIME_NEVER (-1.0f)   // en_timeTimer of an entity without a timer

// Entity flags (en_ulFlags).
#define ENF_SELECTED            0x00000001UL   // member of an entity selection
#define ENF_ZONING              0x00000002UL   // a brush whose sectors are zones
#define ENF_DELETED             0x00000004UL   // destroyed but still referenced
#define ENF_ALIVE               0x00000008UL   // a living entity
#define ENF_ATREST              0x00000010UL   // a mover at rest
// The same bit marks a model queued in the view being rendered; renders run between ticks,
// and the mark is gone when the render has scanned.
#define ENF_DELAYEDMODEL        0x00000010UL
#define ENF_SHADINGVALID        0x00000020UL   // shading information up to date
#define ENF_TRANSPARENTTORAYS   0x00000040UL   // some ray casts pass through
#define ENF_TEMPMARK            0x00000080UL   // gathered once in the search that runs
#define ENF_SHADOWMAPCASTER     0x00000100UL   // a model whose shadow lies in the shadow maps
#define ENF_BACKGROUND          0x00000200UL   // seen through the world's background viewer
#define ENF_CASTSSHADOWS        0x00002000UL   // a moving brush that recasts all shadows
#define ENF_NOTIFYLEVELCHANGE   0x00004000UL   // receives the level-change events
#define ENF_CROSSESLEVELS       0x00008000UL   // goes along to the next level
#define ENF_PREDICTABLE         0x00010000UL   // may be predicted
#define ENF_PREDICTOR           0x00020000UL   // a predictor copy
#define ENF_PREDICTED           0x00040000UL   // has a predictor
#define ENF_MARKEDFORPREDICTION 0x00080000UL   // to get a predictor
#define ENF_TEMPORARYPREDICTOR  0x00100000UL   // created by a predictor
#define ENF_HIDDEN              0x00200000UL   // hidden by world editing
#define ENF_NOSHADING           0x00400000UL   // a model that takes no light from what lies below it

#define EPF_ISMOVABLE           0x00000200UL   // en_ulPhysicsFlags of a movable entity

// How an entity is copied (Copy, CopyOneProperty).
#define COPY_REMAP              0x00000001UL   // references go through the remap table
#define COPY_REINIT             0x00000002UL   // the copy is started afterwards: no model copied
#define COPY_PREDICTOR          0x00000004UL   // the copy is the other's predictor

// Types of the subsystems that reach into entities; each has its own header.
class CWorld;
class CEntityClass;
class CDLLEntityClass;
class CBrush3D;
class CBrushSector;
class CBrushPolygon;
class CTerrain;
class CShadingInfo;
class CCollisionInfo;
class CLastPositions;
class CTextureData;
class CModelData;
class CLightSource;
class CAnimData;
class CDrawPort;
class CShader;
class ShaderParams;
class CFogParameters;
class CHazeParameters;
class CMirrorParameters;
class CGradientParameters;
class CFieldSettings;
class CTStream;
class EntityStats;
class CPlayerCharacter;

// Default values of event fields and properties, overloaded by type.
#include <Engine/Entities/EventDefaults.h>

// The engine's events: generated from EngineEvents.es at build time.
#include <Engine/Entities/EngineEvents.h>

// How stored entity references are resolved: TRUE by ID, FALSE as indices into all entities.
ENGINE_API extern BOOL _bReadEntitiesByID;
// A file named by what was read was missing and replaced by another.
ENGINE_API extern BOOL _bFileReplacingApplied;

// Teleports that land an entity inside a wall are reported on the console.
ENGINE_API extern INDEX ent_bReportSpawnInWall;

// The engine's one EVoid, for starts without an event of their own.
ENGINE_API extern const EVoid _eVoidEvent;

// One force of a force field at a point (GetForce).
class ENGINE_API CForceStrength {
public:
  FLOAT3D fs_vDirection;                   // direction of the force
  FLOAT fs_fAcceleration;                  // acceleration along it
  FLOAT fs_fVelocity;                      // velocity it accelerates to
};

class ENGINE_API CEntity {
public:
  typedef BOOL (CEntity::*pEventHandler)(const CEntityEvent &ee);

  enum RenderType : INDEX {
    RT_NONE = 2, RT_MODEL = 3, RT_BRUSH = 4, RT_EDITORMODEL = 5, RT_VOID = 7,
    RT_FIELDBRUSH = 8, RT_SKAMODEL = 9, RT_SKAEDITORMODEL = 10, RT_TERRAIN = 11,
  };

  RenderType en_RenderType;                // appearance kind; RT_NONE at construction
  ULONG en_ulPhysicsFlags;                 // movement flags
  ULONG en_ulCollisionFlags;               // collision flags
  ULONG en_ulFlags;                        // ENF_ flags
  ULONG en_ulSpawnFlags;                   // games the entity belongs to; all at construction
  INDEX en_ctReferences;                   // counted references
  ULONG en_ulID;                           // unique in its world
  CPlacement3D en_plPlacement;             // absolute placement
  FLOATmatrix3D en_mRotation;              // rotation of the placement's angles
  CEntityClass *en_pecClass;               // the class, holding one use of it
  union {                                  // the appearance object, by render type
    CModelObject *en_pmoModelObject;       // RT_MODEL, RT_EDITORMODEL
    CBrush3D *en_pbrBrush;                 // RT_BRUSH, RT_FIELDBRUSH
    CModelInstance *en_pmiModelInstance;   // RT_SKAMODEL, RT_SKAEDITORMODEL
    CTerrain *en_ptrTerrain;               // RT_TERRAIN
  };
  CShadingInfo *en_psiShadingInfo;         // of a model entity, or NULL
  CCollisionInfo *en_pciCollisionInfo;     // collision spheres, or NULL
  FLOAT en_fSpatialClassificationRadius;   // -1 without a spatial range
  FLOATaabbox3D en_boxSpatialClassification; // appearance box, relative to the entity
  CLastPositions *en_plpLastPositions;     // recent positions, or NULL
  CWorld *en_pwoWorld;                     // the world holding the entity
  CRelationDst en_rdSectors;               // links to the sectors it is in
  CEntity *en_penParent;                   // parent, no reference held
  CListNode en_lnInParent;                 // node in the parent's children
  CListHead en_lhChildren;                 // the children
  CPlacement3D en_plRelativeToParent;      // placement relative to the parent

  CEntity(void);                           // unplaced, no class, no world

  // virtual operations, in the order of the virtual table
  virtual void SetPlacement_internal(const CPlacement3D &plNew, const FLOATmatrix3D &mRotation, BOOL bNear); // stores, relinks
  virtual void Copy(CEntity &enOther, ULONG ulFlags);                 // the other's state
  virtual CEntity &operator=(CEntity &enOther);                       // nothing; this entity
  virtual void Read_t(CTStream *istr);                                // the stream form
  virtual void Write_t(CTStream *ostr);
  virtual void Precache(void);                                        // nothing
  virtual void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck); // synchronised state into a CRC
  virtual void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck); // synchronised state as text
  virtual void SetDefaultProperties(void);                            // nothing; generated classes set theirs
  virtual void AdjustBones(void);                                     // nothing
  virtual void AdjustShaderParams(INDEX iSurfaceID, CShader *pShader, ShaderParams &spParams); // nothing
  virtual void OnInitialize(const CEntityEvent &eeInput);             // runs Main
  virtual void OnEnd(void);                                           // nothing
  virtual const char *PrintStackDebug(void);                          // "not CRationalEntity"
  virtual FLOAT GetOpacity(void);                                     // 1
  virtual SLONG GetUsedMemory(void);                                  // bytes of the entity and what it owns
  virtual ~CEntity(void);                                             // out of the world's lists
  virtual pEventHandler HandlerForStateAndEvent(SLONG slState, SLONG slEvent); // the class record's
  virtual BOOL HandleEvent(const CEntityEvent &ee);                   // FALSE: not handled
  virtual CPlacement3D GetLerpedPlacement(void) const;                // a child's follows its parent
  virtual const CTString &GetName(void) const;                        // ""
  virtual const CTString &GetDescription(void) const;                 // ""
  virtual CEntity *GetTarget(void) const;                             // NULL
  virtual BOOL IsTargetable(void) const;                              // FALSE
  virtual BOOL IsMarker(void) const;                                  // FALSE
  virtual BOOL IsImportant(void) const;                               // FALSE
  virtual BOOL MovesByTargetedRoute(CTString &strTargetProperty) const; // FALSE
  virtual BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const; // FALSE
  virtual CLightSource *GetLightSource(void);                         // NULL
  virtual BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget); // TRUE
  virtual const CTString &GetForceName(INDEX iForce);                 // ""
  virtual void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField); // earth gravity
  virtual CEntity *GetForceController(INDEX iForce);                  // NULL
  virtual const CTString &GetFogName(INDEX iFog);                     // ""
  virtual BOOL GetFog(INDEX iFog, CFogParameters &fpFog);             // FALSE
  virtual const CTString &GetHazeName(INDEX iHaze);                   // ""
  virtual BOOL GetHaze(INDEX iHaze, CHazeParameters &hpHaze, FLOAT3D &vViewDir); // FALSE
  virtual const CTString &GetMirrorName(INDEX iMirror);               // ""
  virtual BOOL GetMirror(INDEX iMirror, CMirrorParameters &mpMirror); // FALSE
  virtual const CTString &GetGradientName(INDEX iGradient);           // ""
  virtual BOOL GetGradient(INDEX iGradient, CGradientParameters &gpGradient); // FALSE
  virtual FLOAT3D GetClassificationBoxStretch(void);                  // (1, 1, 1)
  virtual CAnimData *GetAnimData(SLONG slPropertyOffset);             // NULL
  virtual BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient); // TRUE, unchanged
  virtual void AdjustMipFactor(FLOAT &fMipFactor);                    // nothing
  virtual CModelObject *GetModelForRendering(void);                   // en_pmoModelObject
  virtual CModelInstance *GetModelInstanceForRendering(void);         // en_pmiModelInstance
  virtual CFieldSettings *GetFieldSettings(void);                     // NULL
  virtual void RenderParticles(void);                                 // nothing
  virtual INDEX GetCollisionBoxIndex(void);                           // 0
  virtual void GetCollisionBoxParameters(INDEX iBox, FLOATaabbox3D &box, INDEX &iEquality); // of the model, stretched
  virtual void RenderGameView(CDrawPort *pdp, void *pvUserData);      // nothing
  virtual void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX);       // nothing
  virtual FLOAT GetDepthSortOffset(void);                             // 0
  virtual ULONG GetVisTweaks(void);                                   // 0
  virtual INDEX GetMaxTessellationLevel(void);                        // 0
  virtual CEntity *GetPredictionPair(void);                           // the entity itself
  virtual void SetPredictionPair(CEntity *penPair);                   // nothing
  virtual void SetPredictionTime(FLOAT tmAdvance);                    // nothing
  virtual FLOAT GetPredictionTime(void);                              // -1: never by time
  virtual FLOAT GetPredictionRange(void);                             // 3e38: at any distance
  virtual void AddDependentsToPrediction(void);                       // nothing
  virtual void CopyForPrediction(CEntity &enOther);                   // nothing
  virtual void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                             const FLOAT3D &vHitPoint, const FLOAT3D &vDirection); // EDamage to itself
  virtual BOOL ReceiveItem(const CEntityEvent &ee);                   // FALSE
  virtual void *GetEntityInfo(void);                                  // NULL
  virtual BOOL FillEntityStatistics(EntityStats *pes);                // FALSE

  // reference counting
  inline void AddReference(void) { en_ctReferences++; }             // one holder more
  inline void RemReference(void);                                     // one less; deleted at 0

  // life cycle
  void Initialize(const CEntityEvent &eeInput);                       // starts the entity
  void Initialize_internal(const CEntityEvent &eeInput);              // the start without sectors and precache
  void End(void);                                                     // ends it, keeping it in the world
  void End_internal(void);                                            // the end without the precision scope
  void Reinitialize(void);                                            // ends and starts again with EVoid
  void Destroy(void);                                                 // out of play; freed by the last release
  CEntity *CreateEntity(const CPlacement3D &plPlacement, SLONG slClassID); // of a class component, not started

  // flags, links and placement
  inline ULONG GetFlags(void) const { return en_ulFlags; }
  void SetFlags(ULONG ulFlags);                                       // en_ulFlags
  inline ULONG GetPhysicsFlags(void) const { return en_ulPhysicsFlags; }
  void SetPhysicsFlags(ULONG ulFlags);                                // then the collision information again
  inline ULONG GetCollisionFlags(void) const { return en_ulCollisionFlags; }
  void SetCollisionFlags(ULONG ulFlags);                              // then the collision information again
  inline RenderType GetRenderType(void) const { return en_RenderType; }
  inline CWorld *GetWorld(void) const { return en_pwoWorld; }
  inline CEntityClass *GetClass(void) const { return en_pecClass; }
  inline const CPlacement3D &GetPlacement(void) const { return en_plPlacement; }
  inline const FLOATmatrix3D &GetRotationMatrix(void) const { return en_mRotation; }
  inline CEntity *GetParent(void) const { return en_penParent; }
  void SetParent(CEntity *penNewParent);                              // NULL or a cycle leaves it detached
  CEntity *GetChildOfClass(const char *strClass);                     // first child of that class name
  inline BOOL IsPredictor(void) const { return (en_ulFlags & ENF_PREDICTOR) != 0; }

  // placement and world links; the sector search needs brushes, which come later
  void SetPlacement(const CPlacement3D &plNew);                       // moves the entity
  void FindSectorsAroundEntity(void);                                 // links to the sectors it is in
  void FindSectorsAroundEntityNear(void);                             // the same, near the old ones
  void UpdateSpatialRange(void);                                      // radius and box of the appearance
  void FindCollisionInfo(void);                                       // collision spheres of the appearance
  void DiscardCollisionInfo(void);                                    // no collision spheres
  void CopyCollisionInfo(CEntity &enOrg);                             // the other's spheres
  void FindShadingInfo(void);                                         // where a model stands and its light
  CBrushSector *GetSectorFromPoint(const FLOAT3D &vPointAbs);         // a linked sector holding the point
  void Teleport(const CPlacement3D &plNew, BOOL bTelefrag = TRUE);    // placed at once, movers told
  void FallDownToFloor(void);                                         // to the floor below
  void UncacheShadowsForGradient(INDEX iGradient);                    // shadows lit by a gradient

  // appearance; each sets the render type
  void InitAsVoid(void);                                              // nothing to show
  void InitAsModel(void);                                             // an empty model
  void InitAsEditorModel(void);                                       // an empty model seen only in the editor
  void InitAsSkaModel(void);                                          // a skeletal model, set by SetSkaModel
  void InitAsSkaEditorModel(void);                                    // the same, seen only in the editor
  void InitAsBrush(void);                                             // a brush, the kept one when there is one
  void InitAsFieldBrush(void);                                        // a field brush, the same
  void InitAsTerrain(void);                                           // a terrain, the kept one when there is one
  void SwitchToModel(void);                                           // an editor model becomes a model
  void SwitchToEditorModel(void);                                     // a model becomes an editor model

  // models, skeletal models, textures and attachments
  void SetModel(const CTFileName &fnmModel);                          // from a file; the axis model when missing
  void SetModel(SLONG idModelComponent);                              // from a model component
  void SetSkaModel_t(const CTString &fnmModel);                       // from a ".smc" file; throws
  BOOL SetSkaModel(const CTString &fnmModel);                         // the same, or the axis model and FALSE
  void SetSkaColisionInfo(void);                                      // a default box when there is none
  void SetModelColor(const COLOR colBlend);                           // the model's colour
  COLOR GetModelColor(void) const;
  CTFileName GetModel(void);                                          // file of the model's data
  void StartModelAnim(INDEX iNewModelAnim, ULONG ulFlags);            // plays a model animation
  void SetModelMainTexture(const CTFileName &fnmTexture);             // from a file; the default texture when missing
  void SetModelMainTexture(SLONG idTextureComponent);                 // from texture components
  void SetModelReflectionTexture(SLONG idTextureComponent);
  void SetModelSpecularTexture(SLONG idTextureComponent);
  CTFileName GetModelMainTexture(void);                               // file of the main texture's data
  void StartModelMainTextureAnim(INDEX iNewTextureAnim);              // plays a texture animation
  void AddAttachment(INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture); // from components
  void AddAttachment(INDEX iAttachment, CTFileName fnmModel, CTFileName fnmTexture); // from files, quietly
  void RemoveAttachment(INDEX iAttachment);
  void SetModelAttachmentReflectionTexture(INDEX iAttachment, SLONG idTextureComponent);
  void SetModelAttachmentSpecularTexture(INDEX iAttachment, SLONG idTextureComponent);
  void ModelChangeNotify(void);                                       // range and collision of a changed model
  void TerrainChangeNotify(void);                                     // rebuilt terrain, then its range
  BOOL GetBoneRelPosition(INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint); // in the model's space
  BOOL GetBoneAbsPosition(INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint); // in the world

  // components of the class, obtained when asked for
  CEntityComponent *ComponentForTypeAndID(EntityComponentType ectType, SLONG slID);
  CTFileName FileNameForComponent(EntityComponentType ectType, SLONG slID);
  CTextureData *GetTextureDataForComponent(SLONG slID);               // NULL without such a texture
  CModelData *GetModelDataForComponent(SLONG slID);                   // NULL without such a model
  void PrecacheModel(SLONG slID);
  void PrecacheTexture(SLONG slID);
  void PrecacheSound(SLONG slID);
  void PrecacheClass(SLONG slID, INDEX iUser = -1);

  // sounds
  void PlaySound(CSoundObject &so, SLONG idSoundComponent, ULONG ulFlags); // a sound component
  void PlaySound(CSoundObject &so, const CTFileName &fnmSound, ULONG ulFlags); // a file; the default sound when missing
  FLOAT GetSoundLength(SLONG idSoundComponent);                       // seconds

  // points on the entity
  void GetEntityPointRatio(const FLOAT3D &vRatio, FLOAT3D &vPoint, BOOL bLerped = FALSE); // within the collision box
  void GetEntityPointFixed(const FLOAT3D &vOffset, FLOAT3D &vPoint);  // an offset in the entity's space
  void GetModelVerticesAbsolute(CStaticStackArray<FLOAT3D> &avVertices, FLOAT fNormalOffset, FLOAT fMipFactor); // at the lerped placement
  CLastPositions *GetLastPositions(INDEX ctPositions);                // the ring, made on first use
  CBrushPolygon *GetWorldPolygonPointer(INDEX ibpo);                  // the world's polygon by index; NULL for -1
  INDEX GetWorldPolygonIndex(CBrushPolygon *pbpo);                    // its index in the world; -1 for NULL
  CBrushPolygon *GetNearestPolygon(FLOAT3D &vPoint, FLOATplane3D &plPlane, FLOAT &fDistanceToEdge); // NULL: none found

  // queries
  void GetSize(FLOATaabbox3D &box);                                   // the appearance's box, relative
  void GetBoundingBox(FLOATaabbox3D &box);                            // the collision or appearance box, absolute
  BOOL IsEmptyBrush(void) const;                                      // a brush without sectors
  CBrushSector *GetFirstSector(void);                                 // sector of the first link, or NULL
  CBrushSector *GetFirstSectorWithName(void);                         // first linked sector with a name
  static INDEX GetMaxPlayers(void);                                   // 16
  static CEntity *GetPlayerEntity(INDEX iPlayer);                     // entity of an active slot, else NULL
  ULONG IRnd(void);                                                   // synchronised 16-bit random
  FLOAT FRnd(void);                                                   // synchronised random in 0..1

  // damage
  void InflictDirectDamage(CEntity *penToDamage, CEntity *penInflictor, enum DamageType dmtType,
                           FLOAT fDamageAmmount, const FLOAT3D &vHitPoint, const FLOAT3D &vDirection); // the victim's ReceiveDamage
  void InflictRangeDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                          const FLOAT3D &vCenter, FLOAT fHotSpotRange, FLOAT fFallOffRange); // around a point, walls block
  void InflictBoxDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                        const FLOATaabbox3D &box, CEntity *penSpared = NULL); // everything colliding in the box but penSpared

  // range queries over the sectors of zoning brushes
  void FindEntitiesInRange(const FLOATaabbox3D &boxRange, CDynamicContainer<CEntity> &cen, BOOL bCollidingOnly); // touching the box, each once
  void SendEventInRange(const CEntityEvent &ee, const FLOATaabbox3D &boxRange); // a copy to each found
  void NotifyGravityChanged(void);                                    // wakes the movers this controller pulls
  void NotifyCollisionChanged(void);                                  // wakes the movers near this entity
  CEntity *TouchingEntity(BOOL (*pFilter)(CEntity *), CEntity *penHintMaybeInside); // a mover inside this field, or NULL

  // prediction
  void SetPredictable(BOOL bNow);                                     // in or out of the predictable ones
  void AddToPrediction(void);                                         // marked, with its dependents; NULL ignored
  CEntity *GetPredictor(void) { return GetPredictionPair(); }         // of a predicted entity
  CEntity *GetPredicted(void) { return GetPredictionPair(); }         // of a predictor
  CEntity *GetPredictionTail(void);                                   // the real entity of the chain
  BOOL IsPredictionHead(void);                                        // plays sounds and effects once
  BOOL IsAllowedForPrediction(void) const;                            // acts in the ticks that run now
  BOOL CheckEventPrediction(ULONG ulTypeID, ULONG ulEventID);         // TRUE: done at this tick already

  // copying
  void CopyEntityProperties(CEntity &enOther, ULONG ulFlags);       // every property of the class chain
  void CopyOneProperty(CEntityProperty &epPropertySrc, CEntityProperty &epPropertyDest, CEntity &enOther,
                       ULONG ulFlags);                                // one value, by the source's type
  CEntity *FindRemappedEntityPointer(CEntity *pen);                   // the copy of a copied entity

  // class lookups through the class record
  CEntityProperty *PropertyForName(const CTString &strPropertyName);  // derived classes first, any case
  CEntityProperty *PropertyForTypeAndID(ULONG ulType, ULONG ulID);    // NULL for a wrong type

  // stream: the property block and lone references (an ID, -1 for NULL)
  void WriteProperties_t(CTStream &strm);                             // "PRPS", count, keyed values
  void ReadProperties_t(CTStream &strm);                              // unknown keys skipped by type
  void WriteEntityPointer_t(CTStream *ostr, CEntityPointer pen);      // ID or -1
  void ReadEntityPointer_t(CTStream *istr, CEntityPointer &pen);      // resolved in this world; NULL for none

  // events: queued by SendEvent, delivered by HandleSentEvents at the tick's delivery points
  void SendEvent(const CEntityEvent &ee);                             // queues a copy to this entity
  static void HandleSentEvents(void);                                 // delivers the queue in order
  static BOOL IsRangeSendCut(void);                                   // a send to a range now is cut whole (told)
  // A procedure of a class derived straight from CEntity returns from Main: without a state
  // stack there is nothing to pop, and the generated code ends the procedure itself.
  BOOL Return(SLONG slThisState, const CEntityEvent &eeReturn);       // nothing; FALSE
};

// The skeletal renderer calls back into the entity, its data, while it poses the bones and
// before it draws each surface.
ENGINE_API void EntityAdjustBonesCallback(void *pData);
ENGINE_API void EntityAdjustShaderParamsCallback(void *pData, INDEX iSurfaceID, CShader *pShader, ShaderParams &spParams);

// Class tests; FALSE for a NULL entity or name.
ENGINE_API BOOL IsOfClass(CEntity *pen, const char *pstrClassName);          // own class name, case-sensitive
ENGINE_API BOOL IsDerivedFromClass(CEntity *pen, const char *pstrClassName); // any class of the chain
ENGINE_API BOOL IsOfSameClass(CEntity *pen1, CEntity *pen2);                 // the same class record

ENGINE_API extern INDEX _ctEntities;                                          // entities in existence

class ENGINE_API CLiveEntity : public CEntity {
public:
  FLOAT en_fHealth;                                                   // 0 at construction

  CLiveEntity(void);
  ~CLiveEntity(void) override;
  void Copy(CEntity &enOther, ULONG ulFlags) override;                // then the health
  void Read_t(CTStream *istr) override;                               // the entity, then the health
  void Write_t(CTStream *ostr) override;
  SLONG GetUsedMemory(void) override;                                 // plus the health
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection) override; // health lowered; EDamage, EDeath at 0
};

class ENGINE_API CRationalEntity : public CLiveEntity {
public:
  CListNode en_lnInTimers;                                            // in the world's timers while set
  FLOAT en_timeTimer;                                                 // when it fires; THINKTIME_NEVER for none
  CStaticStackArray<SLONG> en_stslStateStack;                         // state ids, bottom first

  CRationalEntity(void);
  ~CRationalEntity(void) override;                                    // frees the stack, unlinks the timer

  // virtual operations of movers, after those of CEntity; nothing here
  virtual void ClearMovingTemp(void);
  virtual void PreMoving(void);
  virtual void DoMoving(void);
  virtual void PostMoving(void);

  void Copy(CEntity &enOther, ULONG ulFlags) override;                // with timer and stack unless asked not to
  void Read_t(CTStream *istr) override;                               // timer and state stack after the health
  void Write_t(CTStream *ostr) override;
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck) override; // plus timer and stack depth
  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck) override;
  void OnInitialize(const CEntityEvent &eeInput) override;            // a fresh stack at Main
  void OnEnd(void) override;                                          // no timer
  const char *PrintStackDebug(void) override;                         // the stack to the debug hook; "ok"
  SLONG GetUsedMemory(void) override;                                 // plus timer and stack
  BOOL HandleEvent(const CEntityEvent &ee) override;                  // offered to the stack, top first

  // state machine; each returns what the final HandleEvent returns
  BOOL Jump(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &eeInput); // replaces the state
  BOOL Call(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &eeInput); // pushes a state
  BOOL Return(SLONG slThisState, const CEntityEvent &eeReturn);       // pops the state; the caller gets the event
  void UnwindStack(SLONG slThisState);                                // drops the states it called

  // the one timer
  void SetTimerAt(FLOAT timeAbsolute);                                // fires at that game time
  void SetTimerAfter(FLOAT timeDelay);                                // fires that long after this tick
  void UnsetTimer(void);                                              // does not fire
};

// Counted references, now that the count is known.
inline void CEntity::RemReference(void)
{
  ASSERT(en_ctReferences > 0);
  if (--en_ctReferences == 0) {
    delete this;
  }
}
inline CEntityPointer::CEntityPointer(void) : ep_pen(NULL) {}
inline CEntityPointer::CEntityPointer(CEntity *pen) : ep_pen(pen)
{
  if (ep_pen != NULL) {
    ep_pen->AddReference();
  }
}
inline CEntityPointer::CEntityPointer(const CEntityPointer &penOther) : ep_pen(penOther.ep_pen)
{
  if (ep_pen != NULL) {
    ep_pen->AddReference();
  }
}
inline CEntityPointer::~CEntityPointer(void)
{
  if (ep_pen != NULL) {
    ep_pen->RemReference();
  }
}
inline const CEntityPointer &CEntityPointer::operator=(CEntity *pen)
{
  // the new entity first: releasing the old one may delete what the new one is reached by
  if (pen != NULL) {
    pen->AddReference();
  }
  CEntity *penOld = ep_pen;
  ep_pen = pen;
  if (penOld != NULL) {
    penOld->RemReference();
  }
  return *this;
}
inline const CEntityPointer &CEntityPointer::operator=(const CEntityPointer &penOther)
{
  return operator=(penOther.ep_pen);
}

// Appearance kinds that share their handling.
inline BOOL IsModelRenderType(CEntity::RenderType rt) { return rt == CEntity::RT_MODEL || rt == CEntity::RT_EDITORMODEL; }
inline BOOL IsSkaModelRenderType(CEntity::RenderType rt) { return rt == CEntity::RT_SKAMODEL || rt == CEntity::RT_SKAEDITORMODEL; }
inline BOOL IsBrushRenderType(CEntity::RenderType rt) { return rt == CEntity::RT_BRUSH || rt == CEntity::RT_FIELDBRUSH; }

// Where an entity selection keeps its bit.
inline ULONG &SelectionFlags(CEntity &en) { return en.en_ulFlags; }

#include <Engine/Entities/EntityClassRecord.h>

#pragma once
// One level: its brush and terrain archives, every entity in it, the timer list of its
// rational entities, its movers, its type tables and the few values only the editor uses.
//
// Two containers hold entities with different contents: wo_cenAllEntities every entity that
// exists (a destroyed one too while something references it; IDs are resolved there) and
// wo_cenEntities the live ones in their stored order. The world holds one reference on every
// entity it creates, which Destroy gives back.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Lists.h>
#include <Engine/Math/Placement.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/World/WorldTypes.h>

class CEntityClass;
class CBrushArchive;
class CTerrainArchive;
class CCollisionGrid;
class CObject3D;
class CBrushMip;
class CBrushSector;
class CBrushPolygon;
class CCastRay;
class CClipMove;
class CTStream;

class ENGINE_API CWorld {
public:
  CStaticArray<CTextureTransformation> wo_attTextureTransformations; // 256
  CStaticArray<CTextureBlending> wo_atbTextureBlendings;             // 256
  CStaticArray<CSurfaceType> wo_astSurfaceTypes;                     // 256
  CStaticArray<CContentType> wo_actContentTypes;                     // 256
  CStaticArray<CEnvironmentType> wo_aetEnvironmentTypes;             // 256
  CStaticArray<CIlluminationType> wo_aitIlluminationTypes;           // 256
  CEntityClass *wo_pecWorldBaseClass;        // class of the first "WorldBase" entity; not owned
  CBrushArchive *wo_baBrushes;               // the brushes
  CTerrainArchive *wo_taTerrains;            // the terrains
  CDynamicContainer<CEntity> wo_cenAllEntities; // every existing entity
  CDynamicContainer<CEntity> wo_cenPredictable; // entities that may be predicted
  CDynamicContainer<CEntity> wo_cenWillBePredicted; // marked for prediction this frame
  CDynamicContainer<CEntity> wo_cenPredicted;   // entities that have a predictor
  CDynamicContainer<CEntity> wo_cenPredictor;   // the predictors
  CCollisionGrid *wo_pcgCollisionGrid;       // entity boxes for collision
  ULONG wo_colBackground;                    // background colour
  CEntityPointer wo_penBackgroundViewer;     // whose view is the background
  CTString wo_strEditorPicture1;             // editor-only values
  CTString wo_strEditorPicture2;
  CTString wo_strEditorPicture3;
  CTString wo_strEditorObject;
  FLOAT wo_afEditorPictureParams[12];
  CPlacement3D wo_plEditorViewer;
  FLOAT wo_fEditorViewDistance;
  CPlacement3D wo_plThumbnailViewer;
  FLOAT wo_fThumbnailViewDistance;
  CTFileName wo_fnmFileName;                 // file last loaded from
  SLONG wo_slStateDictionaryOffset;          // where the state's file-name dictionary lies in it
  CTString wo_strName;                       // the level's name
  ULONG wo_ulSpawnFlags;                     // games the level is prepared for
  CTString wo_strDescription;
  ULONG wo_ulNextEntityID;                   // ID of the next created entity
  CListHead wo_lhTimers;                     // rational entities with a timer, by time
  CListHead wo_lhMovers;                     // movers moved each tick
  BOOL wo_bPortalLinksUpToDate;              // portal-sector links are valid
  CDynamicContainer<CEntity> wo_cenEntities; // the live entities, in stored order

  CWorld(void);                              // empty, with both archives and the tables
  ~CWorld(void);                             // Clear, then the archives

  // entities
  CEntity *CreateEntity(const CPlacement3D &plPlacement, CEntityClass *pecClass); // new, not started
  CEntity *CreateEntity_t(const CPlacement3D &plPlacement, const CTFileName &fnmClass); // of a class file
  void DestroyOneEntity(CEntity *penToDestroy);                 // untargeted, then destroyed
  void DestroyEntities(CSelection<CEntity, ENF_SELECTED> &senToDestroy); // each; the selection emptied
  void UntargetEntity(CEntity *penToUntarget);                  // no property points at it any more
  CEntity *EntityFromID(ULONG ulID);                            // deleted ones too; NULL when none
  CEntity *FindEntityWithCharacter(const CPlayerCharacter &pc); // the live player entity of a character, or NULL

  // collision grid: the boxes of entities with collision information, brushes excepted
  void InitCollisionGrid(void);                                 // a new empty grid
  void DestroyCollisionGrid(void);                              // deleted, the pointer cleared
  void ClearCollisionGrid(void);                                // emptied
  void AddEntityToCollisionGrid(CEntity *pen, const FLOATaabbox3D &box); // under every cell of the box
  void RemoveEntityFromCollisionGrid(CEntity *pen, const FLOATaabbox3D &box); // from every cell of the box
  void MoveEntityInCollisionGrid(CEntity *pen, const FLOATaabbox3D &boxOld, const FLOATaabbox3D &boxNew); // only cells that change
  void FindEntitiesNearBox(const FLOATaabbox3D &box, CStaticStackArray<CEntity *> &apenNearEntities); // each once
  void ClipMove(CClipMove &cm);                                 // the prepared move clipped; results in cm

  // copying entities, within a world and from another
  void CopyEntities(CWorld &woOther, CDynamicContainer<CEntity> &cenToCopy, CSelection<CEntity, ENF_SELECTED> &senCopied,
                    const CPlacement3D &plOtherSystem);         // references among them go to the copies
  CEntity *CopyOneEntity(CEntity &enToCopy, const CPlacement3D &plOtherSystem); // the copy, not selected
  void CopyAllEntitiesExceptOne(CWorld &woOther, CEntity &enExcepted, const CPlacement3D &plOtherSystem);
  CEntity *CopyEntityInWorld(CEntity &enOriginal, const CPlacement3D &plOtherEntity, BOOL bWithDescendants); // references kept; none left when its start throws
  void MirrorAndStretch(CWorld &woOriginal, FLOAT fStretch, WorldMirrorType wmt); // this world made a copy of that one
  void CopyEntitiesToPredictors(CDynamicContainer<CEntity> &cenToCopy); // a predictor of each

  // prediction
  void MarkForPrediction(void);                                 // what gets predictors this frame
  void UnmarkForPrediction(void);                               // none does
  void CreatePredictors(void);                                  // predictors of the marked ones
  void DeletePredictors(void);                                  // every predictor destroyed

  // ray casts
  void CastRay(CCastRay &cr);                                   // the nearest hit along the ray
  void ContinueCast(CCastRay &cr);                              // past its last hit

  // shadows
  void FindShadowLayers(const FLOATaabbox3D &boxNear, BOOL bSelectedOnly, BOOL bDirectional); // lights near the box search again
  void CalculateDirectionalShadows(void);    // masks of every queued map, directional lights too; a summary
  void CalculateNonDirectionalShadows(void); // masks of the queued maps, directional lights left
  void DiscardAllShadows(void);              // every layer goes and the lights search anew

  // CSG commands of a world editor: the target brush (enThis) is changed by the brush of a
  // template world's entity (enOther) put into this world at plOther; each works on the mip of
  // the manual mip-brushing factor and replaces the sectors it touches
  typedef void (CObject3D::*CSGOperation)(CObject3D &obA, CObject3D &obB);
  void CSGAdd(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther); // rooms and solid added
  void CSGAddReverse(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther); // the target's walls win
  void CSGRemove(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther); // carved out as a room
  void SplitSectors(CEntity &enThis, CSelection<CBrushSector, 0x1> &selbscSectorsToSplit, CWorld &woOther,
                    CEntity &enOther, const CPlacement3D &plOther); // each split by the template's volume
  void JoinSectors(CSelection<CBrushSector, 0x1> &selbscSectorsToJoin);  // into one sector of the first's
  BOOL CanJoinSectors(CSelection<CBrushSector, 0x1> &selbscSectorsToJoin); // two or more of one mip
  void SplitPolygons(CEntity &enThis, CSelection<CBrushPolygon, 0x100> &selbpoPolygonsToSplit, CWorld &woOther,
                     CEntity &enOther, const CPlacement3D &plOther); // cut where the template's volume meets them
  void JoinPolygons(CSelection<CBrushPolygon, 0x100> &selbpoPolygonsToJoin); // those on one plane object
  BOOL CanJoinPolygons(CSelection<CBrushPolygon, 0x100> &selbpoPolygonsToJoin); // two or more of one plane and sector
  void JoinAllPossiblePolygons(CSelection<CBrushPolygon, 0x100> &selbpoPolygonsToJoin, BOOL bPreserveTextures,
                               INDEX iTexture);  // those that also look alike and touch
  BOOL CanJoinAllPossiblePolygons(CSelection<CBrushPolygon, 0x100> &selbpoPolygonsToJoin); // two or more
  // their steps
  void DoCSGOperation(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther,
                      CSGOperation pmOpen, CSGOperation pmClosed); // the open part, then the closed part
  CBrushMip *GetBrushMip(CEntity &en);                          // the edited mip; NULL without one
  void CopySourceBrushSectorsToObject(CEntity &enOther, CSelection<CBrushSector, 0x4> &selbscOther,
                                      const CPlacement3D &plOther, CObject3D &obObject, const CPlacement3D &plTarget,
                                      DOUBLEaabbox3D &boxSourceAbsolute); // in the target's space; the absolute box
  void MoveTargetBrushPartToObject(CEntity &enThis, DOUBLEaabbox3D &boxOtherAbsolute, CObject3D &obThis); // sectors near the box
  void AddObjectToBrush(CObject3D &ob, CEntity &enThis);        // new sectors, boxes and shadows
  void SplitOneSector(CBrushSector &bscToSplit, CObject3D &obToSplitBy);
  CBrushSector *JoinTwoSectors(CBrushSector &bsc1, CBrushSector &bsc2); // the joined sector, or NULL

  // world editing: sectors and polygons copied, deleted, created and flipped
  BOOL CanCopySectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc); // some, all of one mip
  void CopySectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc, CEntity *penTarget, BOOL bWithEntities); // into another brush, around a whole-unit point
  void DeleteSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc, BOOL bClearPortalFlags); // emptied and removed; relinked
  void CopyPolygonsToBrush(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, CEntity *penTarget); // into a new sector, re-optimised
  void DeletePolygons(CDynamicContainer<CBrushPolygon> &dcPolygons); // their mips re-optimised without them
  void CopyPolygonInWorld(CBrushPolygon &bpoSrc, CBrushSector &bscDst, INDEX iPolygon, INDEX &iEdge, INDEX &iVertex); // into slots of a new sector
  void CreatePolygon(CSelection<CBrushVertex, BVXF_SELECTED> &selbvx); // a triangle over three vertices of one sector
  void FlipPolygon(CBrushPolygon &bpo);                         // faces the other way on a plane of its own

  // world editing: hiding, selecting by texture, vertex changes, triangulation
  void HideSelectedEntities(CSelection<CEntity, ENF_SELECTED> &selenToHide); // hidden, zoning brushes excepted
  void HideUnselectedEntities(void);                            // the same for every unselected one
  void ShowAllEntities(void);                                   // none hidden
  void HideSelectedSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscToHide); // hidden bit set
  void HideUnselectedSectors(void);                             // in every brush, field brushes excepted
  void ShowAllSectors(void);                                    // the same, none hidden
  void SelectByTextureInSelectedSectors(CTFileName fnTexture, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar,
                                        INDEX iTexture);        // polygons of selected sectors showing the file
  void SelectByTextureInWorld(CTFileName fnTexture, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar,
                              INDEX iTexture);                  // the same in every sector
  void UpdateSectorsDuringVertexChange(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex); // planes of their sectors
  void UpdateSectorsAfterVertexChange(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex);  // their sectors updated
  void TriangularizeForVertices(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex); // polygons at them triangulated
  void ClearMarkedForUseFlag(void);                             // bit 31 of every polygon cleared
  void TriangularizePolygons(CDynamicContainer<CBrushPolygon> &dcPolygons); // those polygons become triangles

  // timers
  void AddTimer(CRationalEntity *penTimer);                     // by time, ahead of equal times
  void AdjustLateTimers(FLOAT tmCurrentTick);                   // earlier timers to that time

  // attributes
  ULONG GetBackgroundColor(void) { return wo_colBackground; }
  void SetBackgroundColor(ULONG colBackground) { wo_colBackground = colBackground; }
  CEntity *GetBackgroundViewer(void);                           // NULL once it was destroyed
  void SetBackgroundViewer(CEntity *penEntity);
  const CTString &GetName(void) { return wo_strName; }
  void SetName(const CTString &strName) { wo_strName = strName; }
  const CTString &GetDescription(void) { return wo_strDescription; }
  void SetDescription(const CTString &strDescription) { wo_strDescription = strDescription; }
  ULONG GetSpawnFlags(void) { return wo_ulSpawnFlags; }
  void SetSpawnFlags(ULONG ulFlags) { wo_ulSpawnFlags = ulFlags; }

  // whole-world passes
  void Clear(void);                                             // no entities, brushes or terrains
  void ReinitializeEntities(void);                              // every live entity restarted
  void PrecacheEntities_t(void);                                // every live entity precached
  void FilterEntitiesBySpawnFlags(ULONG ulFlags);               // removes those not in such a game
  void LinkEntitiesToSectors(void);                             // collision, range and sectors of all
  void RebuildLinks(void);                                      // portal links anew, then the entities' links searched
  void LockAll(void) {}                                         // one thread: nothing to lock
  void UnlockAll(void) {}

  // the world file: "BUIV", "WRLD", geometry, state, "WEND"
  void Save_t(const CTFileName &fnmWorld);                      // a new file in the current format
  void Load_t(const CTFileName &fnmWorld);                      // reads; an older build's file is converted and saved
  void Write_t(CTStream *ostrm);                                // "WRLD" to "WEND", predictors dropped first
  void Read_t(CTStream *istrm);                                 // the same; a failure leaves the world empty
  void WriteBrushes_t(CTStream *ostrm);                         // info, then both archives in a dictionary span
  void ReadBrushes_t(CTStream *istrm);
  void LoadBrushes_t(const CTFileName &fnmWorld);               // only the geometry; an older build throws
  void WriteState_t(CTStream *ostrm, BOOL bImportDictionary);   // attributes and every entity, version 9
  void ReadState_t(CTStream *istrm);                            // versions 9, 8 and 7
  void WriteInfo_t(CTStream *ostrm);                            // "WLIF": name, spawn flags, description
  void ReadInfo_t(CTStream *istrm, BOOL bMaybeDescription);     // the same, or a bare description
  void ReadState_new_t(CTStream *istrm);                        // version 9
  void ReadState_old_t(CTStream *istrm);                        // version 8
  void ReadState_veryold_t(CTStream *istrm);                    // version 7
private:
  void ReadEditorValues_t(CTStream &strm, BOOL bRequired, BOOL bThumbnail); // "BRDP", "BDRO", "VWPS", "TBPS"
  void ReadState_oldform_t(CTStream &strm, INDEX iVersion);     // what versions 8 and 7 share
};

// A check of one polygon that editing once made; it does nothing.
ENGINE_API void CheckOnePolygon(CBrushSector &bsc, CBrushPolygon &bpo);

// The sector links of all entities were read with the world, not searched.
ENGINE_API extern BOOL _bEntitySectorLinksPreLoaded;
// Predictor entities in existence.
ENGINE_API extern INDEX _ctPredictorEntities;
// CopyEntities starts the copies (TRUE) or only places them (FALSE).
ENGINE_API extern BOOL _bReinitEntitiesWhileCopying;

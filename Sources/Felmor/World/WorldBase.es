100
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Flags.h>
#include <Felmor/World/Common/WorldBase.h>
#include <Felmor/World/FogMarker.h>
#include <Felmor/World/GradientMarker.h>
#include <Felmor/World/HazeMarker.h>
#include <Felmor/World/MirrorMarker.h>

#include <cstring>

// The engine's flag of a brush that the editor keeps in place; only the editor reads it.
#define ENF_ANCHORED 0x00000400UL

// A force the world base fixes itself: its name, the gravity, and a force field that stays
// empty.
struct FixedForce {
  CTString ff_strName;
  CForceStrength ff_fsGravity;
  CForceStrength ff_fsField;
};

// Forces 0 to 9 of every sector: gravity of 30 towards each side of the world, and none.
static const FixedForce affFixedForces[10] = {
  {"Normal D", {FLOAT3D(0.0f, -1.0f, 0.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Normal U", {FLOAT3D(0.0f, 1.0f, 0.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Normal N", {FLOAT3D(0.0f, 0.0f, -1.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Normal S", {FLOAT3D(0.0f, 0.0f, 1.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Normal E", {FLOAT3D(-1.0f, 0.0f, 0.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Normal W", {FLOAT3D(1.0f, 0.0f, 0.0f), 30.0f, 70.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"ZeroG", {FLOAT3D(1.0f, 0.0f, 0.0f), 0.0f, 0.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Unused", {FLOAT3D(1.0f, 0.0f, 0.0f), 0.0f, 0.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Unused", {FLOAT3D(1.0f, 0.0f, 0.0f), 0.0f, 0.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
  {"Unused", {FLOAT3D(1.0f, 0.0f, 0.0f), 0.0f, 0.0f}, {FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, 0.0f}},
};

// The gravity of a sector whose slot holds no marker: sideways, which levels rely on.
static const CForceStrength _fsEmptySlot = {FLOAT3D(1.0f, 0.0f, 0.0f), 30.0f, 70.0f};

CAnimObject _aoLightningColor;

// Moving brushes give their fixed forces with it.
void GetDefaultForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
{
  if (iForce < (INDEX)ARRAYCOUNT(affFixedForces)) {
    fsGravity = affFixedForces[iForce].ff_fsGravity;
  }
}

// What every game class needs once the game's classes are loaded: the particles, the blob under
// models with simple shadows and the lightning's colours. Without them the game cannot run.
void CWorldBase_OnInitClass(void)
{
  InitParticles();
  try {
    _toSimpleModelShadow.SetData_t(CTString(CTFileName::convertFromWin32("Textures\\Effects\\Shadow\\SimpleModelShadow.tex")));
    _aoLightningColor.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\Lightning.ani")));
    _aoLightningColor.PlayAnim(0, APF_NORESTART);
  } catch (const char *strError) {
    FatalError(TRANS("Cannot load shadow texture: \n%s"), strError);
  }
}

void CWorldBase_OnEndClass(void)
{
  CloseParticles();
}

// The world hooks, the world's type tables, its texture animation and the console commands
// that check a level lie in World/WorldBase/.
%}

uses "Felmor/World/Global";

%{
// The five families of slots, in the order their members are declared: where each begins
// among all the slots, how many it has, and the classes a marker in it derives from.
struct SlotFamily {
  INDEX sf_iFirst;
  INDEX sf_ctSlots;
  const char *sf_strClass;
  const char *sf_strOtherClass;   // NULL for none
};
enum SlotFamilyIndex { SF_GRAVITY, SF_FOG, SF_HAZE, SF_MIRROR, SF_GRADIENT, SF_COUNT };
static const SlotFamily _asfSlotFamilies[SF_COUNT] = {
  {0, 10, "Gravity Marker", "Gravity Router"},
  {10, 10, "Fog Marker", NULL},
  {20, 5, "Haze Marker", NULL},
  {25, 5, "Mirror Marker", NULL},
  {30, 20, "Gradient Marker", NULL},
};

// The slot members in the order of their declaration: slot e of all of them is _apenSlots[e].
static CEntityPointer CWorldBase::*const _apenSlots[] = {
  &CWorldBase::m_penGravity0, &CWorldBase::m_penGravity1, &CWorldBase::m_penGravity2,
  &CWorldBase::m_penGravity3, &CWorldBase::m_penGravity4, &CWorldBase::m_penGravity5,
  &CWorldBase::m_penGravity6, &CWorldBase::m_penGravity7, &CWorldBase::m_penGravity8,
  &CWorldBase::m_penGravity9,
  &CWorldBase::m_penFog0, &CWorldBase::m_penFog1, &CWorldBase::m_penFog2, &CWorldBase::m_penFog3,
  &CWorldBase::m_penFog4, &CWorldBase::m_penFog5, &CWorldBase::m_penFog6, &CWorldBase::m_penFog7,
  &CWorldBase::m_penFog8, &CWorldBase::m_penFog9,
  &CWorldBase::m_penHaze0, &CWorldBase::m_penHaze1, &CWorldBase::m_penHaze2, &CWorldBase::m_penHaze3,
  &CWorldBase::m_penHaze4,
  &CWorldBase::m_penMirror0, &CWorldBase::m_penMirror1, &CWorldBase::m_penMirror2,
  &CWorldBase::m_penMirror3, &CWorldBase::m_penMirror4,
  &CWorldBase::m_penGradient0, &CWorldBase::m_penGradient1, &CWorldBase::m_penGradient2,
  &CWorldBase::m_penGradient3, &CWorldBase::m_penGradient4, &CWorldBase::m_penGradient5,
  &CWorldBase::m_penGradient6, &CWorldBase::m_penGradient7, &CWorldBase::m_penGradient8,
  &CWorldBase::m_penGradient9, &CWorldBase::m_penGradient10, &CWorldBase::m_penGradient11,
  &CWorldBase::m_penGradient12, &CWorldBase::m_penGradient13, &CWorldBase::m_penGradient14,
  &CWorldBase::m_penGradient15, &CWorldBase::m_penGradient16, &CWorldBase::m_penGradient17,
  &CWorldBase::m_penGradient18, &CWorldBase::m_penGradient19,
};
static_assert(ARRAYCOUNT(_apenSlots) == 50, "every slot of the five families");

static CEntityPointer &SlotOf(CWorldBase &wb, INDEX iSlot)
{
  return wb.*_apenSlots[iSlot];
}

static const CTString &EmptyName(void)   // a name for an index outside its family
{
  static const CTString strEmpty;
  return strEmpty;
}

static const CTString &MarkerNotSet(void)   // the name of an empty slot
{
  static const CTString strNotSet("Marker not set");
  return strNotSet;
}
%}

// The entity all static brushes of a level belong to. The engine asks it what the gravity,
// fog, haze, mirror and gradient indices of a sector mean: it answers a few from tables of its
// own and the others from the markers the designer put into its slots.
class CWorldBase : CEntity {
name "WorldBase";
thumbnail "Thumbnails\\WorldBase.tbn";
features "HasName", "HasDescription", "ImplementsOnInitClass", "ImplementsOnEndClass", "ImplementsOnWorldInit",
         "ImplementsOnWorldRender";

properties:
  1 CTString m_strName "Name" 'N' = "World Base",           // 0x6401
  3 CTString m_strDescription = "",                          // 0x6403, hidden
  2 BOOL m_bZoning "Zoning" 'Z' = FALSE,                     // 0x6402
  4 BOOL m_bBackground "Background" 'B' = FALSE,
  5 BOOL m_bAnchored "Anchored" 'A' = FALSE,
 10 CEntityPointer m_penGravity0 "Gravity 0" 'G',         // 0x640A
 11 CEntityPointer m_penGravity1 "Gravity 1",
 12 CEntityPointer m_penGravity2 "Gravity 2",
 13 CEntityPointer m_penGravity3 "Gravity 3",
 14 CEntityPointer m_penGravity4 "Gravity 4",
 15 CEntityPointer m_penGravity5 "Gravity 5",
 16 CEntityPointer m_penGravity6 "Gravity 6",
 17 CEntityPointer m_penGravity7 "Gravity 7",
 18 CEntityPointer m_penGravity8 "Gravity 8",
 19 CEntityPointer m_penGravity9 "Gravity 9",
 20 CEntityPointer m_penFog0 "Fog 0" 'F',                 // 0x6414
 21 CEntityPointer m_penFog1 "Fog 1",
 22 CEntityPointer m_penFog2 "Fog 2",
 23 CEntityPointer m_penFog3 "Fog 3",
 24 CEntityPointer m_penFog4 "Fog 4",
 25 CEntityPointer m_penFog5 "Fog 5",
 26 CEntityPointer m_penFog6 "Fog 6",
 27 CEntityPointer m_penFog7 "Fog 7",
 28 CEntityPointer m_penFog8 "Fog 8",
 29 CEntityPointer m_penFog9 "Fog 9",
 30 CEntityPointer m_penHaze0 "Haze 0" 'H',               // 0x641E
 31 CEntityPointer m_penHaze1 "Haze 1",
 32 CEntityPointer m_penHaze2 "Haze 2",
 33 CEntityPointer m_penHaze3 "Haze 3",
 34 CEntityPointer m_penHaze4 "Haze 4",
 40 CEntityPointer m_penMirror0 "Mirror 0" 'M',           // 0x6428
 41 CEntityPointer m_penMirror1 "Mirror 1",
 42 CEntityPointer m_penMirror2 "Mirror 2",
 43 CEntityPointer m_penMirror3 "Mirror 3",
 44 CEntityPointer m_penMirror4 "Mirror 4",
 50 CEntityPointer m_penGradient0 "Gradient 0" 'R',       // 0x6432
 51 CEntityPointer m_penGradient1 "Gradient 1",
 52 CEntityPointer m_penGradient2 "Gradient 2",
 53 CEntityPointer m_penGradient3 "Gradient 3",
 54 CEntityPointer m_penGradient4 "Gradient 4",
 55 CEntityPointer m_penGradient5 "Gradient 5",
 56 CEntityPointer m_penGradient6 "Gradient 6",
 57 CEntityPointer m_penGradient7 "Gradient 7",
 58 CEntityPointer m_penGradient8 "Gradient 8",
 59 CEntityPointer m_penGradient9 "Gradient 9",
 60 CEntityPointer m_penGradient10 "Gradient 10",
 61 CEntityPointer m_penGradient11 "Gradient 11",
 62 CEntityPointer m_penGradient12 "Gradient 12",
 63 CEntityPointer m_penGradient13 "Gradient 13",
 64 CEntityPointer m_penGradient14 "Gradient 14",
 65 CEntityPointer m_penGradient15 "Gradient 15",
 66 CEntityPointer m_penGradient16 "Gradient 16",
 67 CEntityPointer m_penGradient17 "Gradient 17",
 68 CEntityPointer m_penGradient18 "Gradient 18",
 69 CEntityPointer m_penGradient19 "Gradient 19",
 80 flags ClasificationBits m_ulClassificationBits "Clasification bits" 'C' = 0,   // 0x6450
 81 flags VisibilityBits m_ulVisibilityBits "Visibility bits" 'V' = 0,
 99 FLOAT m_fOpacity "Opacity" = 1.0f,                       // 0x6463

components:

functions:
  // Slot e of all 50, in the order of their declaration.
  CEntityPointer &Slot(INDEX iSlot)
  {
    return SlotOf(*this, iSlot);
  }

  BOOL InFamily(INDEX iFamily, INDEX i)
  {
    return i >= 0 && i < _asfSlotFamilies[iFamily].sf_ctSlots;
  }

  // The marker in slot i of a family; NULL for an index outside the family, an empty slot and
  // an entity of a class the slot does not take, which a world file may hold there.
  CEntity *SlotMarker(INDEX iFamily, INDEX i)
  {
    if (!InFamily(iFamily, i)) {
      return NULL;
    }
    const SlotFamily &sf = _asfSlotFamilies[iFamily];
    CEntity *pen = Slot(sf.sf_iFirst + i);
    if (IsDerivedFromClass(pen, sf.sf_strClass) || IsDerivedFromClass(pen, sf.sf_strOtherClass)) {
      return pen;
    }
    return NULL;
  }

  FLOAT GetOpacity(void)
  {
    return m_fOpacity;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CEntity::GetUsedMemory();
    slUsedMemory += sizeof(CWorldBase) - sizeof(CEntity);
    slUsedMemory += (SLONG)(strlen(m_strName) + strlen(m_strDescription));
    return slUsedMemory;
  }

  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EFirstWorldBase) {
      SetFlags(GetFlags() | ENF_ZONING);
      m_bZoning = TRUE;
      SetFlags(GetFlags() | ENF_ANCHORED);
      m_bAnchored = TRUE;
      return TRUE;
    }
    return FALSE;
  }

  // A slot takes a marker of its family's classes only; no property takes no entity.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FALSE;
    }
    for (INDEX iFamily = 0; iFamily < SF_COUNT; iFamily++) {
      const SlotFamily &sf = _asfSlotFamilies[iFamily];
      for (INDEX i = 0; i < sf.sf_ctSlots; i++) {
        if ((UBYTE *)&Slot(sf.sf_iFirst + i) - (UBYTE *)this == slPropertyOffset) {
          return IsDerivedFromClass(penTarget, sf.sf_strClass) || IsDerivedFromClass(penTarget, sf.sf_strOtherClass);
        }
      }
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // Forces 0 to 9 are fixed; 10 to 19 those of the gravity slots.
  const CTString &GetForceName(INDEX iForce)
  {
    if (iForce >= 0 && iForce < 10) {
      return affFixedForces[iForce].ff_strName;
    }
    if (!InFamily(SF_GRAVITY, iForce - 10)) {
      return EmptyName();
    }
    CEntity *pen = SlotMarker(SF_GRAVITY, iForce - 10);
    return pen != NULL ? pen->GetForceName(0) : MarkerNotSet();
  }

  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    if (iForce >= 0 && iForce < 10) {
      GetDefaultForce(iForce, vPoint, fsGravity, fsField);
      fsField.fs_fAcceleration = 0.0f;
      fsField.fs_fVelocity = 0.0f;
      return;
    }
    // the empty slot's answer first: a router without a gravity marker writes nothing
    fsGravity = _fsEmptySlot;
    fsField.fs_fAcceleration = 0.0f;
    fsField.fs_fVelocity = 0.0f;
    CEntity *pen = SlotMarker(SF_GRAVITY, iForce - 10);
    if (pen != NULL) {
      pen->GetForce(0, vPoint, fsGravity, fsField);
    }
  }

  CEntity *GetForceController(INDEX iForce)
  {
    CEntity *pen = SlotMarker(SF_GRAVITY, iForce - 10);
    return pen != NULL ? pen->GetForceController(0) : NULL;
  }

  const CTString &GetFogName(INDEX iFog)
  {
    if (!InFamily(SF_FOG, iFog)) {
      return EmptyName();
    }
    CFogMarker *pfm = (CFogMarker *)SlotMarker(SF_FOG, iFog);
    return pfm != NULL ? pfm->GetFogName() : MarkerNotSet();
  }

  BOOL GetFog(INDEX iFog, CFogParameters &fp)
  {
    CFogMarker *pfm = (CFogMarker *)SlotMarker(SF_FOG, iFog);
    if (pfm == NULL) {
      return FALSE;
    }
    pfm->GetFog(fp);
    return TRUE;
  }

  const CTString &GetHazeName(INDEX iHaze)
  {
    if (!InFamily(SF_HAZE, iHaze)) {
      return EmptyName();
    }
    CHazeMarker *phm = (CHazeMarker *)SlotMarker(SF_HAZE, iHaze);
    return phm != NULL ? phm->GetHazeName() : MarkerNotSet();
  }

  BOOL GetHaze(INDEX iHaze, CHazeParameters &hp, FLOAT3D &vViewDir)
  {
    CHazeMarker *phm = (CHazeMarker *)SlotMarker(SF_HAZE, iHaze);
    if (phm == NULL) {
      return FALSE;
    }
    phm->GetHaze(hp, vViewDir);
    return TRUE;
  }

  // Mirror 0 is none, 1 to 8 plain mirrors, 9 to 13 the warp portals of the mirror slots.
  const CTString &GetMirrorName(INDEX iMirror)
  {
    if (iMirror >= 1 && iMirror <= 8) {
      static CTString astrStandard[8];   // made when first asked for
      CTString &strName = astrStandard[iMirror - 1];
      if (strName == "") {
        strName.PrintF("std mirror %d", iMirror);
      }
      return strName;
    }
    if (!InFamily(SF_MIRROR, iMirror - 9)) {
      return EmptyName();
    }
    CMirrorMarker *pmm = (CMirrorMarker *)SlotMarker(SF_MIRROR, iMirror - 9);
    return pmm != NULL ? pmm->GetMirrorName() : MarkerNotSet();
  }

  BOOL GetMirror(INDEX iMirror, CMirrorParameters &mp)
  {
    if (iMirror >= 1 && iMirror <= 8) {
      mp.mp_ulFlags = 0;
      return TRUE;
    }
    CMirrorMarker *pmm = (CMirrorMarker *)SlotMarker(SF_MIRROR, iMirror - 9);
    if (pmm == NULL) {
      return FALSE;
    }
    pmm->GetMirror(mp);
    return TRUE;
  }

  // The names count the slots from 0; a polygon's gradient index from 1, 0 being none.
  const CTString &GetGradientName(INDEX iGradient)
  {
    if (!InFamily(SF_GRADIENT, iGradient)) {
      return EmptyName();
    }
    CGradientMarker *pgm = (CGradientMarker *)SlotMarker(SF_GRADIENT, iGradient);
    return pgm != NULL ? pgm->GetGradientName() : MarkerNotSet();
  }

  BOOL GetGradient(INDEX iGradient, CGradientParameters &gp)
  {
    CEntity *pen = SlotMarker(SF_GRADIENT, iGradient - 1);
    return pen != NULL ? pen->GetGradient(0, gp) : FALSE;
  }

  // The shadow maps of every gradient index whose slot holds penMarker are made anew.
  void UncacheShadowsForGradient(CEntity *penMarker)
  {
    const SlotFamily &sf = _asfSlotFamilies[SF_GRADIENT];
    for (INDEX i = 0; i < sf.sf_ctSlots; i++) {
      if (Slot(sf.sf_iFirst + i) == penMarker) {
        CEntity::UncacheShadowsForGradient(i + 1);
      }
    }
  }

  ULONG GetVisTweaks(void)
  {
    return m_ulClassificationBits | m_ulVisibilityBits;
  }

procedures:
  // A passive brush; its flags follow its settings.
  Main() {
    InitAsBrush();
    SetPhysicsFlags(0);
    SetCollisionFlags(ECF_BRUSH);
    m_strDescription = m_bZoning ? "zoning" : "non zoning";
    if (m_bBackground) {
      m_strDescription += " background";
    }
    if (m_bAnchored) {
      m_strDescription += " anchored";
    }
    ULONG ulFlags = GetFlags() & ~(ENF_ZONING | ENF_BACKGROUND | ENF_ANCHORED);
    if (m_bZoning) {
      ulFlags |= ENF_ZONING;
    }
    if (m_bBackground) {
      ulFlags |= ENF_BACKGROUND;
    }
    if (m_bAnchored) {
      ulFlags |= ENF_ANCHORED;
    }
    SetFlags(ulFlags);
    return;
  }
};

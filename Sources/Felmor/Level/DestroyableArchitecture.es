107
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Flags.h>

#include <cmath>

// A level brush that pushes what blocks it, moved by absolute, instant speeds in one piece.
static const ULONG ARCHITECTURE_PHYSICS = EPF_BLOCKREACT_PUSH | EPF_ISMOVABLE | EPF_INSTANTSPEED |
                                          EPF_ABSOLUTEDESIREDTRANSLATION | EPF_MOVESINONEPIECE;
// How long the collapse's effect lasts, in seconds.
static const FLOAT ARCHITECTURE_EFFECT_LIFE = 6.0f;
// The height, in world units, against which a piece's height scales its flight.
static const FLOAT ARCHITECTURE_HEIGHT = 120.0f;

// One of the nine prepared pieces of a collapse: its model and texture components and its
// offset from the brush before the stretch.
struct ArchitecturePiece {
  SLONG ap_idModel;
  SLONG ap_idTexture;
  FLOAT ap_fX;
  FLOAT ap_fY;
};

// The obelisk's pieces, from the top down, and the pylon's.
static const ArchitecturePiece _aapObelisk[9] = {
  {0x6B0B, 0x6B0A, 0.0f, 114.4989f},  {0x6B0C, 0x6B0A, 0.035f, 106.8628f}, {0x6B0D, 0x6B0A, 0.0f, 98.628f},
  {0x6B0E, 0x6B0A, 0.0f, 90.4996f},   {0x6B0F, 0x6B0A, 0.0f, 82.174f},     {0x6B10, 0x6B0A, 0.0f, 71.0425f},
  {0x6B11, 0x6B0A, 0.0f, 59.2f},      {0x6B12, 0x6B0A, 0.0f, 46.65f},      {0x6B13, 0x6B0A, 0.0f, 36.6f},
};
static const ArchitecturePiece _aapPylon[9] = {
  {0x6B15, 0x6B14, -17.3379f, 55.92f}, {0x6B16, 0x6B14, -10.525f, 58.045f},   {0x6B17, 0x6B14, -17.66f, 42.32f},
  {0x6B18, 0x6B14, -0.815f, 54.69f},   {0x6B19, 0x6B14, 14.795f, 51.65f},     {0x6B1A, 0x6B14, 0.02f, 36.18f},
  {0x6B1B, 0x6B14, -10.289f, 33.982f}, {0x6B1C, 0x6B14, -22.9152f, 28.6205f}, {0x6B1D, 0x6B14, 21.932f, 47.2453f},
};

// The pieces of a collapse of that type, NULL for a type that has none.
static const ArchitecturePiece *ArchitecturePieces(INDEX iType)
{
  if (iType == 1) {
    return _aapObelisk;
  }
  if (iType == 2) {
    return _aapPylon;
  }
  return NULL;
}

static const CTString &ArchitectureNoName(void)
{
  static const CTString strEmpty;
  return strEmpty;
}

static const CTString &ArchitectureMarkerNotSet(void)
{
  static const CTString strNotSet("Marker not set");
  return strNotSet;
}
%}

uses "Engine/Physics/MovableBrushEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Debris";
uses "Felmor/Effects/Effector";
uses "Felmor/Level/MovingBrush";
uses "Felmor/Level/ModelDestruction";
uses "Felmor/Bosses/Devil";
uses "Felmor/World/GradientMarker";

// Architecture that can be destroyed: when its health runs out it bursts into stone sized from
// its own volume, and when the final boss smashes it it collapses into the nine pieces of an
// obelisk or a pylon with the effect of that collapse. Destroyed, it is hidden, immaterial and
// inert. A gradient marker may shade its brush.
class CDestroyableArchitecture : CMovableBrushEntity {
name "DestroyableArchitecture";
thumbnail "Thumbnails\\DestroyableArchitecture.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "DestroyableArchitecture",   // 0x6B01
  2 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = -1.0f,                        // 0x6B02: below 0 no damage
  3 enum EffectorEffectType m_etType "Type" 'Y' COLOR(0x7F0000FF) = EET_DESTROY_OBELISK,   // 0x6B03
  4 FLOAT3D m_vSmashDirection = FLOAT3D(0.0f, 0.0f, 0.0f),                         // 0x6B04
  5 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                       // 0x6B05
  6 CEntityPointer m_penGradient "Gradient" 'R' COLOR(0x7F0000FF),                 // 0x6B06
  10 COLOR m_colDebrises "Color of debrises" COLOR(0x7F0000FF) = 0xFFFFFF00,       // 0x6B0A
  11 INDEX m_ctDebrises "Debris count" COLOR(0x7F0000FF) = 12,                     // 0x6B0B
  12 FLOAT m_fCandyEffect "Debris blow power" COLOR(0x7F0000FF) = 0.0f,            // 0x6B0C
  13 FLOAT m_fCubeFactor "Cube factor" COLOR(0x7F0000FF) = 1.0f,                   // 0x6B0D
  14 BOOL m_bBlowupByDamager "Blowup by Damager" COLOR(0x7F0000FF) = FALSE,        // 0x6B0E
  15 FLOAT m_fDustStretch "Dust stretch" COLOR(0x7F0000FF) = 0.0f,                 // 0x6B0F

components:
  10 texture TEXTURE_OBELISK        "Models\\CutSequences\\Obelisk\\Obelisk.tex",
  11 model   MODEL_OBELISK01        "Models\\CutSequences\\Obelisk\\Part01.mdl",
  12 model   MODEL_OBELISK02        "Models\\CutSequences\\Obelisk\\Part02.mdl",
  13 model   MODEL_OBELISK03        "Models\\CutSequences\\Obelisk\\Part03.mdl",
  14 model   MODEL_OBELISK04        "Models\\CutSequences\\Obelisk\\Part04.mdl",
  15 model   MODEL_OBELISK05        "Models\\CutSequences\\Obelisk\\Part05.mdl",
  16 model   MODEL_OBELISK06        "Models\\CutSequences\\Obelisk\\Part06.mdl",
  17 model   MODEL_OBELISK07        "Models\\CutSequences\\Obelisk\\Part07.mdl",
  18 model   MODEL_OBELISK08        "Models\\CutSequences\\Obelisk\\Part08.mdl",
  19 model   MODEL_OBELISK09        "Models\\CutSequences\\Obelisk\\Part09.mdl",
  20 texture TEXTURE_PYLON          "Models\\CutSequences\\Pylon\\Pylon.tex",
  21 model   MODEL_PYLON01          "Models\\CutSequences\\Pylon\\Part01.mdl",
  22 model   MODEL_PYLON02          "Models\\CutSequences\\Pylon\\Part02.mdl",
  23 model   MODEL_PYLON03          "Models\\CutSequences\\Pylon\\Part03.mdl",
  24 model   MODEL_PYLON04          "Models\\CutSequences\\Pylon\\Part04.mdl",
  25 model   MODEL_PYLON05          "Models\\CutSequences\\Pylon\\Part05.mdl",
  26 model   MODEL_PYLON06          "Models\\CutSequences\\Pylon\\Part06.mdl",
  27 model   MODEL_PYLON07          "Models\\CutSequences\\Pylon\\Part07.mdl",
  28 model   MODEL_PYLON08          "Models\\CutSequences\\Pylon\\Part08.mdl",
  29 model   MODEL_PYLON09          "Models\\CutSequences\\Pylon\\Part09.mdl",
  30 class   CLASS_DEBRIS           "Classes\\Debris.ecl",
  31 class   CLASS_EFFECTOR         "Classes\\Effector.ecl",
  32 model   MODEL_STONE            "Models\\Effects\\Debris\\Stone\\Stone.mdl",
  33 texture TEXTURE_STONE          "Models\\Effects\\Debris\\Stone\\Stone.tex",

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_DEBRIS, 10);
    PrecacheClass(CLASS_EFFECTOR, 10);
    PrecacheModel(MODEL_STONE);
    PrecacheTexture(TEXTURE_STONE);
    const ArchitecturePiece *aap = ArchitecturePieces(m_etType);
    if (aap != NULL) {
      PrecacheTexture(aap[0].ap_idTexture);
      for (INDEX i = 0; i < 9; i++) {
        PrecacheModel(aap[i].ap_idModel);
      }
    }
  }

  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FALSE;
    }
    if (slPropertyOffset == _offsetof(CDestroyableArchitecture, m_penGradient)) {
      return IsDerivedFromClass(penTarget, "Gradient Marker");
    }
    return CMovableBrushEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // The brush has one gradient, 1, that of the marker in "Gradient".
  const CTString &GetGradientName(INDEX iGradient)
  {
    if (iGradient != 1) {
      return ArchitectureNoName();
    }
    if (m_penGradient == NULL || !IsDerivedFromClass(m_penGradient, "Gradient Marker")) {
      return ArchitectureMarkerNotSet();
    }
    return ((CGradientMarker *)&*m_penGradient)->GetGradientName();
  }

  BOOL GetGradient(INDEX iGradient, CGradientParameters &gp)
  {
    if (iGradient != 1 || m_penGradient == NULL) {
      return FALSE;
    }
    return m_penGradient->GetGradient(0, gp);
  }

  // Only blasts, projectiles and cannon balls harm it, or only damagers when so set; below 0
  // health nothing does.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (m_fHealth < 0.0f) {
      return;
    }
    if (m_bBlowupByDamager) {
      if (dmtType != DMT_DAMAGER) {
        return;
      }
    } else if (dmtType != DMT_EXPLOSION && dmtType != DMT_PROJECTILE && dmtType != DMT_CANNONBALL) {
      return;
    }
    CMovableBrushEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  // Hidden, immaterial and at rest, every property at its default.
  void BecomeInert(void)
  {
    ForceFullStop();
    SetDefaultProperties();
    NotifyCollisionChanged();
    SetFlags(GetFlags() | ENF_HIDDEN);
    SetCollisionFlags(0);
  }

  // The burst of stone when the health has run out.
  void DestroyByDamage(void)
  {
    FLOATaabbox3D box;
    GetSize(box);
    if (m_ctDebrises < 1) {
      m_ctDebrises = 1;
    }
    const INDEX ctDebrises = Debris_Count(this, "Debris count", m_ctDebrises);
    // a brush without sectors has no volume
    const FLOAT3D vExtent = box.IsEmpty() ? FLOAT3D(0.0f, 0.0f, 0.0f) : box.Size();
    const FLOAT fVolume = vExtent(1) * vExtent(2) * vExtent(3);
    const FLOAT fSize = std::pow(fVolume / ctDebrises, 1.0f / 3.0f) * m_fCubeFactor;
    Debris_Begin(EIBT_ROCK, DPT_NONE, BET_NONE, fSize, FLOAT3D(1.0f, 2.0f, 3.0f), FLOAT3D(0.0f, 0.0f, 0.0f),
                 1.0f + 0.5f * m_fCandyEffect, m_fCandyEffect, m_colDebrises);
    for (INDEX iDebris = 0; iDebris < ctDebrises; iDebris++) {
      const INDEX iAnim = IRnd() & 3;
      const FLOAT r1 = FRnd();
      const FLOAT r2 = FRnd();
      const FLOAT r3 = FRnd();
      Debris_Spawn(this, this, MODEL_STONE, TEXTURE_STONE, 0, 0, 0, iAnim, 1.0f,
                   FLOAT3D(0.1f + 0.8f * r1, 0.1f + 0.8f * r2, 0.1f + 0.8f * r3));
    }
    SendToChildren(this, EBrushDestroyed());
    m_fHealth = -1.0f;
    BecomeInert();
    SendToChildren(this, ERangeModelDestruction());
  }

  // Piece i of the collapse of "Type", in its place.
  CMovableEntity *SpawnPiece(INDEX iPiece)
  {
    const ArchitecturePiece &ap = ArchitecturePieces(m_etType)[iPiece];
    const FLOAT3D vOffset = FLOAT3D(ap.ap_fX, ap.ap_fY, 0.0f) * m_fStretch;
    CEntityPointer penPiece =
        CreateEntity(CPlacement3D(GetPlacement().pl_vPosition + vOffset, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_DEBRIS);
    ESpawnDebris esd;
    esd.eibtBodyType = EIBT_ROCK;
    esd.pmdModel = GetModelDataForComponent(ap.ap_idModel);
    esd.ptdTexture = GetTextureDataForComponent(ap.ap_idTexture);
    esd.ptdReflection = NULL;
    esd.ptdSpecular = NULL;
    esd.ptdBump = NULL;
    esd.fSize = m_fStretch;
    esd.iModelAnim = 0;
    esd.dptParticles = DPT_NONE;
    esd.betStain = BET_NONE;
    esd.colDebris = 0xFFFFFFFF;
    esd.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    esd.fDustStretch = m_fDustStretch;
    penPiece->Initialize(esd);
    return (CMovableEntity *)&*penPiece;
  }

  // The nine pieces of the obelisk or the pylon, in table order: each is made, and so draws its
  // own numbers, before the five that throw and spin it are drawn.
  void SpawnPieces(void)
  {
    const BOOL bPylon = m_etType == EET_DESTROY_PYLON;
    const ArchitecturePiece *aap = ArchitecturePieces(m_etType);
    const FLOAT3D d = m_vSmashDirection;
    for (INDEX i = 0; i < 9; i++) {
      CMovableEntity *penPiece = SpawnPiece(i);
      const FLOAT r1 = FRnd();
      const FLOAT r2 = FRnd();
      const FLOAT r3 = FRnd();
      const FLOAT r4 = FRnd();
      const FLOAT r5 = FRnd();
      const FLOAT fHeight = aap[i].ap_fY * m_fStretch / ARCHITECTURE_HEIGHT;
      FLOAT3D vSpeed;
      ANGLE3D aRotation;
      if (bPylon) {
        // higher pieces fly out faster, along the blow
        const FLOAT k = fHeight;
        vSpeed = FLOAT3D((r1 - 0.5f + 2.0f * d(1)) * k * 160.0f, (2.0f * d(2)) * k * 160.0f,
                         (2.0f * d(3) + r2) * k * 160.0f);
        aRotation = ANGLE3D((r3 - 0.5f) * 300.0f, k * (r4 - 0.5f) * 300.0f, (r5 - 0.5f) * 300.0f);
      } else {
        // higher pieces fly out more slowly
        const FLOAT k = 1.0f - fHeight;
        vSpeed = FLOAT3D((r1 - 0.5f) * k * 160.0f, 0.0f, (r2 - 0.5f) * k * 160.0f);
        aRotation = ANGLE3D((r3 - 0.5f) * 200.0f, k * (r4 - 0.5f) * 200.0f, (r5 - 0.5f) * 200.0f);
      }
      penPiece->LaunchAsFreeProjectile(vSpeed, this);
      penPiece->SetDesiredRotation(aRotation);
    }
  }

  // The effect of the collapse at the brush, with the direction of the blow.
  void SpawnEffector(enum EffectorEffectType eetType)
  {
    CEntityPointer penEffector = CreateEntity(GetPlacement(), CLASS_EFFECTOR);
    ESpawnEffector ese;
    ese.eetType = eetType;
    ese.tmLifeTime = ARCHITECTURE_EFFECT_LIFE;
    if (eetType == EET_DESTROY_PYLON) {
      ese.vDamageDir = m_vSmashDirection;
    }
    penEffector->Initialize(ese);
  }

  // The final boss's smash: the pieces, then the effect; no range destruction for the children.
  void Collapse(void)
  {
    SpawnPieces();
    SendToChildren(this, EBrushDestroyed());
    m_fHealth = -1.0f;
    if (m_etType == EET_DESTROY_OBELISK) {
      BecomeInert();
      SpawnEffector(EET_DESTROY_OBELISK);
    } else {
      // the effect takes the direction before the properties go back to their defaults
      SpawnEffector(EET_DESTROY_PYLON);
      BecomeInert();
    }
  }

procedures:
  Main() {
    InitAsBrush();
    SetPhysicsFlags(ARCHITECTURE_PHYSICS);
    SetCollisionFlags(ECF_BRUSH);
    SetFlags(GetFlags() & ~ENF_ZONING);
    en_fHealth = m_fHealth;
    wait() {
      on (EBegin) : { resume; }
      on (EDeath) : {
        DestroyByDamage();
        stop;
      }
      on (EBrushDestroyedByDevil ebdd) : {
        m_vSmashDirection = ebdd.vDamageDir;
        if (m_etType == EET_DESTROY_OBELISK || m_etType == EET_DESTROY_PYLON) {
          Collapse();
        }
        stop;
      }
      on (EReturn) : { stop; }
    }
    return;
  }
};

352
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <cmath>

// the bus carries this many riders, in two columns of twelve rows
#define CRATEBUS_RIDERS 24
// a rider's head sits on its body's first attachment position
#define CRATEBUS_HEAD_ATTACHMENT 0
// the riders' animations while the bus drives: even ones from the first range, odd ones from the second
#define CRATEBUS_ANIM_EVEN 30
#define CRATEBUS_ANIM_ODD 36
// the death's explosions go off at every third rider, this far below the riders' heads
#define CRATEBUS_EXPLOSION_STEP 3
#define CRATEBUS_EXPLOSION_HEIGHT -2.0f
// seconds the hidden bus waits before it is gone
#define CRATEBUS_DEATH_WAIT 2.0f
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/ModelDestruction";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Debris";

%{
// The head textures of the riders, by number.
static CTFileName CCrateBus::*const _afnmHeadTex[CRATEBUS_RIDERS] = {
  &CCrateBus::m_fnmHeadTex01, &CCrateBus::m_fnmHeadTex02, &CCrateBus::m_fnmHeadTex03, &CCrateBus::m_fnmHeadTex04,
  &CCrateBus::m_fnmHeadTex05, &CCrateBus::m_fnmHeadTex06, &CCrateBus::m_fnmHeadTex07, &CCrateBus::m_fnmHeadTex08,
  &CCrateBus::m_fnmHeadTex09, &CCrateBus::m_fnmHeadTex10, &CCrateBus::m_fnmHeadTex11, &CCrateBus::m_fnmHeadTex12,
  &CCrateBus::m_fnmHeadTex13, &CCrateBus::m_fnmHeadTex14, &CCrateBus::m_fnmHeadTex15, &CCrateBus::m_fnmHeadTex16,
  &CCrateBus::m_fnmHeadTex17, &CCrateBus::m_fnmHeadTex18, &CCrateBus::m_fnmHeadTex19, &CCrateBus::m_fnmHeadTex20,
  &CCrateBus::m_fnmHeadTex21, &CCrateBus::m_fnmHeadTex22, &CCrateBus::m_fnmHeadTex23, &CCrateBus::m_fnmHeadTex24};

// The three effects of an explosion.
static const BasicEffectType _abetExplosion[3] = {BET_BOMB, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE};
%}

// A crate bus of a scripted sequence: a big vehicle model with 24 rider figures that a moving
// parent carries along, with an afterburner trail on that parent once the environment starts it.
// Stopped, it explodes: its riders fly off as heads, explosions go off along it, and it is gone.
class CCrateBus : CMovableModelEntity {
name "CrateBus";
thumbnail "Thumbnails\\Mental.tbn";

properties:
  1 BOOL m_bActive "Active" COLOR(0x7F0000FF) = TRUE,                                  // 0x16001
  2 FLOAT m_fExplosionStretch "Explosion Stretch" 'E' COLOR(0x7F0000FF) = 1.0f,       // 0x16002
  3 FLOAT m_fUnused = 0.0f,                                                             // 0x16003: stored only
  4 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Crate bus",                     // 0x16004
  5 INDEX m_ctRidersExploded = 0,                                                      // 0x16005: one less per explosion at a rider
  6 BOOL m_bAfterBurner = FALSE,                                                       // 0x16006: the parent's trail is drawn
  7 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                           // 0x16007
 11 CTFileName m_fnmHeadTex01 "Head texture 01" 'H' COLOR(0x7F0000FF) = CTString(""),   // 0x1600B
 12 CTFileName m_fnmHeadTex02 "Head texture 02" COLOR(0x7F0000FF) = CTString(""),
 13 CTFileName m_fnmHeadTex03 "Head texture 03" COLOR(0x7F0000FF) = CTString(""),
 14 CTFileName m_fnmHeadTex04 "Head texture 04" COLOR(0x7F0000FF) = CTString(""),
 15 CTFileName m_fnmHeadTex05 "Head texture 05" COLOR(0x7F0000FF) = CTString(""),
 16 CTFileName m_fnmHeadTex06 "Head texture 06" COLOR(0x7F0000FF) = CTString(""),
 17 CTFileName m_fnmHeadTex07 "Head texture 07" COLOR(0x7F0000FF) = CTString(""),
 18 CTFileName m_fnmHeadTex08 "Head texture 08" COLOR(0x7F0000FF) = CTString(""),
 19 CTFileName m_fnmHeadTex09 "Head texture 09" COLOR(0x7F0000FF) = CTString(""),
 20 CTFileName m_fnmHeadTex10 "Head texture 10" COLOR(0x7F0000FF) = CTString(""),
 21 CTFileName m_fnmHeadTex11 "Head texture 11" COLOR(0x7F0000FF) = CTString(""),
 22 CTFileName m_fnmHeadTex12 "Head texture 12" COLOR(0x7F0000FF) = CTString(""),
 23 CTFileName m_fnmHeadTex13 "Head texture 13" COLOR(0x7F0000FF) = CTString(""),
 24 CTFileName m_fnmHeadTex14 "Head texture 14" COLOR(0x7F0000FF) = CTString(""),
 25 CTFileName m_fnmHeadTex15 "Head texture 15" COLOR(0x7F0000FF) = CTString(""),
 26 CTFileName m_fnmHeadTex16 "Head texture 16" COLOR(0x7F0000FF) = CTString(""),
 27 CTFileName m_fnmHeadTex17 "Head texture 17" COLOR(0x7F0000FF) = CTString(""),
 28 CTFileName m_fnmHeadTex18 "Head texture 18" COLOR(0x7F0000FF) = CTString(""),
 29 CTFileName m_fnmHeadTex19 "Head texture 19" COLOR(0x7F0000FF) = CTString(""),
 30 CTFileName m_fnmHeadTex20 "Head texture 20" COLOR(0x7F0000FF) = CTString(""),
 31 CTFileName m_fnmHeadTex21 "Head texture 21" COLOR(0x7F0000FF) = CTString(""),
 32 CTFileName m_fnmHeadTex22 "Head texture 22" COLOR(0x7F0000FF) = CTString(""),
 33 CTFileName m_fnmHeadTex23 "Head texture 23" COLOR(0x7F0000FF) = CTString(""),
 34 CTFileName m_fnmHeadTex24 "Head texture 24" COLOR(0x7F0000FF) = CTString(""),

components:
  1 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",                        // 0x16001
  2 class   CLASS_PROJECTILE        "Classes\\Projectile.ecl",                         // 0x16002
  3 class   CLASS_SPAWNER_PROJECTILE "Classes\\SpawnerProjectile.ecl",                 // 0x16003
 10 model   MODEL_RIDER             "ModelsMP\\Enemies\\Mental\\Mental.mdl",           // 0x1600A
 11 texture TEXTURE_RIDER           "ModelsMP\\Enemies\\Mental\\Mental.tex",           // 0x1600B
 12 model   MODEL_BUS               "ModelsMP\\CutSequences\\CrateBus\\CrateBus.mdl",  // 0x1600C
 13 texture TEXTURE_BUS             "ModelsMP\\CutSequences\\CrateBus\\CrateBus.tex",  // 0x1600D
 14 model   MODEL_HEAD              "ModelsMP\\Enemies\\Mental\\Head.mdl",             // 0x1600E
 15 texture TEXTURE_HEAD            "ModelsMP\\Enemies\\Mental\\Head.tex",             // 0x1600F

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_BASIC_EFFECT, BET_BOMB);
    PrecacheTexture(TEXTURE_HEAD);
  }

  const CTString &GetName(void) const
  {
    return m_strName;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  BOOL IsImportant(void) const
  {
    return TRUE;
  }

  // The bus rides on its parent: its placement follows the parent's as a plain entity's does.
  CPlacement3D GetLerpedPlacement(void) const
  {
    return CEntity::GetLerpedPlacement();
  }

  void RenderParticles(void)
  {
    if (GetParent() != NULL && m_bAfterBurner) {
      Particles_AfterBurner(GetParent(), 0.0f, 0.5f, 0);
    }
  }

  // The head texture property of rider i.
  CTFileName &HeadTexture(INDEX iRider)
  {
    return MemberOf(this, _afnmHeadTex[iRider]);
  }

  // Where rider i sits, in the bus's world axes, at stretch 1 and without height.
  static FLOAT3D RiderOffset(INDEX iRider, FLOAT fHeight)
  {
    return FLOAT3D((iRider % 2 == 0) ? -1.0f : 1.0f, fHeight, (FLOAT)(iRider / 2) * 2.8f - 14.5f);
  }

  // The 24 riders anew, each body with its head, playing a random animation at a random phase;
  // then the whole bus stretched.
  void AddRiders(void)
  {
    CModelObject *pmo = en_pmoModelObject;
    pmo->RemoveAllAttachmentModels();
    for (INDEX iRider = 0; iRider < CRATEBUS_RIDERS; iRider++) {
      AddAttachmentToModel(this, *pmo, iRider, MODEL_RIDER, TEXTURE_RIDER, 0, 0, 0);
      CAttachmentModelObject *pamo = pmo->GetAttachmentModel(iRider);
      if (pamo != NULL) {
        CModelObject &moBody = pamo->amo_moModelObject;
        AddAttachmentToModel(this, moBody, CRATEBUS_HEAD_ATTACHMENT, MODEL_HEAD, TEXTURE_HEAD, 0, 0, 0);
        CAttachmentModelObject *pamoHead = moBody.GetAttachmentModel(CRATEBUS_HEAD_ATTACHMENT);
        const CTFileName &fnmHead = HeadTexture(iRider);
        if (pamoHead != NULL && fnmHead != "") {
          try {
            pamoHead->amo_moModelObject.mo_toTexture.SetData_t(fnmHead);
          } catch (char *strError) {
            CPrintF("%s\n", strError);
          }
        }
      }
      // the numbers are drawn for every rider, in this order
      const INDEX iRnd1 = IRnd();
      const INDEX iRnd2 = IRnd();
      const INDEX iAnim = (iRider % 2 == 0) ? CRATEBUS_ANIM_EVEN + iRnd1 % 6 : CRATEBUS_ANIM_ODD + (iRnd2 & 7);
      const FLOAT tmPhase = FRnd() * -10.0f;
      if (pamo != NULL) {
        pamo->amo_moModelObject.PlayAnim(iAnim, APF_LOOPING);
        pamo->amo_moModelObject.OffsetPhase(tmPhase);
      }
    }
    pmo->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
  }

  // Three effects (a bomb, its debris and its smoke) at rider iRider, fHeight below or above its
  // head; a negative rider goes off at a random place along the bus. A rider still aboard leaves
  // the bus; with a height of 0 or more, one already gone has no explosion.
  void SpawnExplosion(INDEX iRider, FLOAT fHeight, FLOAT fUnused)
  {
    FLOAT3D vOffset;
    if (iRider >= 0) {
      if (fHeight >= 0.0f && en_pmoModelObject->GetAttachmentModel(iRider) == NULL) {
        return;
      }
      en_pmoModelObject->RemoveAttachmentModel(iRider);
      m_ctRidersExploded--;
      vOffset = RiderOffset(iRider, FRnd() + 3.0f + fHeight);
    } else {
      const FLOAT fX = (FRnd() - 0.5f) * 4.0f;
      const FLOAT fY = FRnd() + 3.0f + fHeight;
      const FLOAT fZ = (FRnd() - 0.5f) * 36.0f;
      vOffset = FLOAT3D(fX, fY, fZ);
    }
    CPlacement3D pl = GetPlacement();
    pl.pl_vPosition += vOffset * m_fStretch;

    ESpawnEffect eSpawn;
    eSpawn.colMultiplyColor = 0xFFFFFFFF;
    eSpawn.vStretch = FLOAT3D(m_fExplosionStretch, m_fExplosionStretch, m_fExplosionStretch);
    for (INDEX iEffect = 0; iEffect < 3; iEffect++) {
      eSpawn.betType = _abetExplosion[iEffect];
      CEntityPointer penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
      penEffect->Initialize(eSpawn);
    }
  }

  // Rider i's head flies off: a piece of debris above its seat, thrown up and spinning. The height
  // is drawn before the piece is made, which draws its own number as it starts; the speed and the
  // spin after that.
  void ThrowHead(INDEX iRider)
  {
    const FLOAT fS = m_fStretch;
    const FLOAT3D vSeat = RiderOffset(iRider, 0.0f);
    const FLOAT3D vOffset(vSeat(1) * fS, (FRnd() + 3.0f + fS) * fS, vSeat(3) * fS);
    const CPlacement3D pl(GetPlacement().pl_vPosition + vOffset, ANGLE3D(0.0f, 0.0f, 0.0f));
    // a piece whose class does not load is an error the caller hears of
    CEntityPointer penDebris =
        GetWorld()->CreateEntity_t(pl, CTString(CTFileName::convertFromWin32("Classes\\Debris.ecl")));
    ESpawnDebris eSpawn;
    eSpawn.eibtBodyType = EIBT_FLESH;
    eSpawn.pmdModel = GetModelDataForComponent(MODEL_HEAD);
    eSpawn.ptdTexture = GetTextureDataForComponent(TEXTURE_HEAD);
    eSpawn.fSize = fS;
    eSpawn.dptParticles = DPT_AFTERBURNER;
    eSpawn.betStain = BET_BLOOD_STAINGROW;
    eSpawn.colDebris = 0xFFFFFFFF;
    eSpawn.fDustStretch = 4.0f;
    eSpawn.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    penDebris->Initialize(eSpawn);

    // the numbers drawn in this order: three for the speed, three for the spin
    const FLOAT fSpeedX = (FRnd() - 0.5f) * 60.0f;
    const FLOAT fSpeedY = (FRnd() * 0.75f + 0.25f) * 60.0f;
    const FLOAT fSpeedZ = (FRnd() - 0.5f) * 60.0f;
    const FLOAT aSpinH = (FRnd() - 0.5f) * 200.0f;
    const FLOAT aSpinP = (FRnd() - 0.5f) * 200.0f;
    const FLOAT aSpinB = (FRnd() - 0.5f) * 200.0f;
    CMovableEntity *pmen = (CMovableEntity *)&*penDebris;
    pmen->LaunchAsFreeProjectile(FLOAT3D(fSpeedX, fSpeedY, fSpeedZ), this);
    pmen->SetDesiredRotation(ANGLE3D(aSpinH, aSpinP, aSpinB));
    en_pmoModelObject->RemoveAttachmentModel(iRider);
  }

procedures:
  // 0x1600000
  Die() {
    SendToChildren(this, ERangeModelDestruction());
    for (INDEX iRider = 0; iRider < CRATEBUS_RIDERS; iRider++) {
      ThrowHead(iRider);
    }
    for (INDEX iRider = 0; iRider < CRATEBUS_RIDERS; iRider += CRATEBUS_EXPLOSION_STEP) {
      SpawnExplosion(iRider, CRATEBUS_EXPLOSION_HEIGHT, 0.0f);
    }
    SwitchToEditorModel();
    autowait(CRATEBUS_DEATH_WAIT);
    Destroy();
    return;
  }

  Main() {
    if (m_bActive) {
      InitAsModel();
    } else {
      InitAsEditorModel();
    }
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_BUS);
    SetModelMainTexture(TEXTURE_BUS);
    m_bAfterBurner = FALSE;
    AddRiders();
    // classified by the stretched model from the start, as a saved game read back is
    ModelChangeNotify();

    autowait(0.1f);
    if (GetParent() != NULL) {
      Particles_AfterBurner_Prepare(GetParent());
    }

    wait() {
      on (EBegin) : { resume; }
      on (EStop) : { jump Die(); }
      on (EActivate) : {
        SwitchToModel();
        m_bActive = TRUE;
        resume;
      }
      on (EDeactivate) : {
        SwitchToEditorModel();
        m_bActive = FALSE;
        resume;
      }
      on (EEnvironmentStart) : {
        m_bAfterBurner = TRUE;
        resume;
      }
      otherwise () : { resume; }
    }
  }
};

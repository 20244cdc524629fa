507
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Common/Properties.h>

// the enemy base's "Template" flag and "Tactics Holder"
#define PROPERTYID_ENEMYBASE_TEMPLATE 0x13656
#define PROPERTYID_ENEMYBASE_TACTICSHOLDER 0x136a0
%}

uses "Felmor/World/Global";
uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";

// The summoner that throws the projectile and the template enemy it carries. The twister shares
// the class id and so this code; each class takes only its own event, as the one that starts it.
event ESpawnerProjectile {   // 0x1fb0000
  CEntityPointer penOwner,
  CEntityPointer penTemplate,
};

%{
void CSpawnerProjectile_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON);
  pdec->PrecacheModel(MODEL_INVISIBLE);
}

// The three effects of the bomb explosion.
static const BasicEffectType _abetExplosion[3] = {BET_BOMB, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE};
%}

// Carries a monster to where it lands: at its first touch it makes a live copy of a template
// enemy at its own placement, bursts, hides and goes away four seconds later. An afterburner
// trail shows it in flight.
class CSpawnerProjectile : CMovableModelEntity {
name "SpawnerProjectile";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penOwner,             // 0x1fb01: the summoner
  2 CEntityPointer m_penTemplate,          // 0x1fb02: the enemy to copy
  4 FLOAT m_fTemplateEyeHeight = 0.0f,     // 0x1fb04: 0.2 of the template's eye height
  5 FLOAT m_fRandom = 0.0f,                // 0x1fb05
  6 BOOL m_bExploded = FALSE,              // 0x1fb06: landed and spawned
  7 FLOAT m_fSpareFactor = 0.25f,          // 0x1fb07
  8 FLOAT m_tmExplosion = 0.0f,            // 0x1fb08: time of the touch
  9 FLOAT m_tmLaunch = 0.0f,               // 0x1fb09: start of the trail

components:
  1 class CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",                                  // 0x1fb01
 10 model MODEL_INVISIBLE "ModelsMP\\Enemies\\Summoner\\SpawnerProjectile\\Invisible.mdl",  // 0x1fb0a

functions:
  // The live copy of the template, made far outside the level, started as a real enemy and
  // moved here. A template gone since the launch gives no copy.
  void SpawnEntity(void)
  {
    const FLOAT fX = FRnd() * 200.0f - 32000.0f;
    const FLOAT fY = FRnd() * 200.0f - 32000.0f;
    if (m_penTemplate == NULL || (m_penTemplate->GetFlags() & ENF_DELETED)) {
      return;
    }
    CEntity *penCopy = GetWorld()->CopyEntityInWorld(*m_penTemplate, CPlacement3D(FLOAT3D(fX, fY, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f)), TRUE);
    penCopy->End();
    BOOL *pbTemplate = PropertyByID<BOOL>(penCopy, CEntityProperty::EPT_BOOL, PROPERTYID_ENEMYBASE_TEMPLATE);
    if (pbTemplate != NULL) {
      *pbTemplate = FALSE;
    }
    penCopy->Initialize(_eVoidEvent);
    penCopy->Teleport(GetPlacement(), FALSE);
    CEntity *penHolder = PropertyValue<CEntityPointer>(penCopy, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_ENEMYBASE_TACTICSHOLDER, CEntityPointer());
    if (penHolder != NULL && IsOfClass(penHolder, "TacticsHolder") && IsDerivedFromClass(penCopy, "Enemy Base")) {
      ((CEnemyBase *)penCopy)->StartTacticsNow();
    }
  }

  // The bomb explosion with its debris and smoke, one event for the three.
  void Explode(void)
  {
    ESpawnEffect ese;
    ese.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    ese.colMultiplyColor = 0xFFFFFFFF;
    for (INDEX i = 0; i < 3; i++) {
      ese.betType = _abetExplosion[i];
      CEntity *penEffect = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
      penEffect->Initialize(ese);
    }
  }

  void RenderParticles(void)
  {
    Particles_AfterBurner(this, m_tmLaunch, 1.0f, 1);
  }

procedures:
  Main(ESpawnerProjectile esp) {
    // 1-2: the launcher always passes an enemy to carry
    m_penOwner = esp.penOwner;
    m_penTemplate = esp.penTemplate;
    m_fRandom = FRnd() * 5.0f;
    const EntityInfo *pei = (const EntityInfo *)m_penTemplate->GetEntityInfo();
    m_fTemplateEyeHeight = pei != NULL ? 0.2f * pei->vSourceCenter(2) : 0.0f;
    // 3-6
    m_tmLaunch = _pTimer->CurrentTick();
    InitAsModel();
    SetPhysicsFlags(0x203);
    SetCollisionFlags(0x3E00402);
    SetFlags(GetFlags() | ENF_TRANSPARENTTORAYS);
    SetModel(MODEL_INVISIBLE);
    Particles_AfterBurner_Prepare(this);
    SetTimerAt(-1.0f);

    // 7: 0x1fb0001, in flight until the first touch of anything
    wait() {
      on (ETouch) : { stop; }
      otherwise () : { resume; }
    }

    // 8: 0x1fb0002
    m_bExploded = TRUE;
    m_tmExplosion = _pTimer->CurrentTick();
    SpawnEntity();
    Explode();
    SwitchToEditorModel();

    // 9: 0x1fb0003, four seconds
    wait(4.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }

    // 10: 0x1fb0004
    Destroy();
    return;
  }
};

354
%{
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Common/Properties.h>

#include <Engine/Templates/StaticArray.h>

// the enemy base's boss flag
#define PROPERTYID_ENEMYBASE_BOSS 0x13690
%}

uses "Felmor/World/Global";
uses "Felmor/World/WorldSettingsController";

// The player who set the bomb off.
event EZelkorBomb {   // 0x1620000
  CEntityPointer penOwner,
};

%{
void CZelkorBomb_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  pdec->PrecacheSound(SOUND_BLOW);
}
%}

// The blast of the bomb power-up: invisible, it sounds, glares and shakes every player's screen
// through the world settings controller, kills the enemies around it that are not bosses in two
// passes, and removes itself.
class export CZelkorBomb : CRationalEntity {
name "Zelkor Bomb";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penOwner,   // 0x16201: the player who set it off
 20 CSoundObject m_soBlow,       // 0x16214: the blast's channel

components:
100 sound SOUND_BLOW "SoundsMP\\Weapons\\ZelkorBombBlow.wav",   // 0x16264

functions:
  // The screen shake of every player's view, centred on the bomb.
  void ShakeItBaby(FLOAT tmShaketime, FLOAT fPower, FLOAT fFade, BOOL bFadeIn)
  {
    StartScreenShake(this, tmShaketime, PoweredShake(fPower, 450.0f, fFade, bFadeIn));
  }

  // The white glare, from delay seconds on for the duration.
  void Glare(FLOAT fStart, FLOAT fDuration, FLOAT fFadeIn, FLOAT fFadeOut)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return;
    }
    pwsc->m_colGlare = 0xFFFFFF00;
    pwsc->m_tmGlaringStarted = _pTimer->CurrentTick() + fStart;
    pwsc->m_tmGlaringEnded = pwsc->m_tmGlaringStarted + fDuration;
    pwsc->m_fGlaringFadeInRatio = fFadeIn;
    pwsc->m_fGlaringFadeOutRatio = fFadeOut;
  }

  // One damage pass: every enemy within 250 units that is not a boss is killed. The pass walks
  // the list as it stands when it starts, since a death may add entities to the world or remove
  // them from it; one that is gone by its turn is skipped.
  void ExplodeBomb(void)
  {
    CDynamicContainer<CEntity> &cenWorld = GetWorld()->wo_cenEntities;
    CStaticArray<CEntityPointer> apenPass;
    apenPass.New(cenWorld.Count());
    for (INDEX i = 0; i < cenWorld.Count(); i++) {
      apenPass[i] = &cenWorld[i];
    }
    const FLOAT3D vBomb = GetPlacement().pl_vPosition;
    for (INDEX i = 0; i < apenPass.Count(); i++) {
      CEntity *pen = apenPass[i];
      if (pen->GetFlags() & ENF_DELETED) {
        continue;
      }
      if (!IsDerivedFromClass(pen, "Enemy Base") ||
          PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, PROPERTYID_ENEMYBASE_BOSS, FALSE)) {
        continue;
      }
      const FLOAT3D vEnemy = pen->GetPlacement().pl_vPosition;
      if ((vEnemy - vBomb).Length() > 250.0f) {
        continue;
      }
      const FLOAT fHealth = ((CLiveEntity &)*pen).en_fHealth;
      InflictDirectDamage(pen, this, DMT_EXPLOSION, fHealth + 100.0f, vEnemy, FLOAT3D(0.0f, 1.0f, 0.0f));
    }
  }

procedures:
  Main(EZelkorBomb ezb) {
    // 1-2: invisible; a bomb nobody set off ends at once
    InitAsVoid();
    if (ezb.penOwner != NULL) {
      // 3-5: the blast
      m_penOwner = ezb.penOwner;
      m_soBlow.Set3DParameters(500.0f, 250.0f, 3.0f, 1.0f);
      PlaySound(m_soBlow, SOUND_BLOW, SPF_3D);
      if (_pNetwork->IsPlayerLocal(m_penOwner)) {
        IFeel_PlayEffect("ZelkorBombBlow");
      }
      // 6-7: the glare from 1 s to 3.8 s after the blast, the shake at once
      Glare(1.0f, 2.8f, 0.3f, 0.3f);
      ShakeItBaby(_pTimer->CurrentTick(), 4.0f, 1.0f, TRUE);
      // 8-10: a stronger shake and the two passes
      autowait(1.5f);
      ShakeItBaby(_pTimer->CurrentTick(), 8.0f, 2.0f, FALSE);
      ExplodeBomb();
      autowait(0.25f);
      ExplodeBomb();
      autowait(1.75f);
    }
    // 11: the blast's continuation states are 0x1620001 to 0x1620006, this end is 0x1620007
    Destroy();
    return;
  }
};

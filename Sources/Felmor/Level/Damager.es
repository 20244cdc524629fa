229
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Hurts an entity, or whoever triggered it, by a set amount of a set kind at each trigger; the
// same victim at most once in a tenth of a second.
class CDamager : CRationalEntity {
name "Damager";
thumbnail "Thumbnails\\Damager.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Damager",                          // 0xE501
  2 CTString m_strDescription = "",                                                       // 0xE502
  3 enum DamageType m_dmtType "Type" 'Y' COLOR(0x7F0000FF) = DMT_ABYSS,                   // 0xE503
  4 FLOAT m_fAmmount "Ammount" 'A' COLOR(0x7F0000FF) = 1000.0f,                           // 0xE504
  5 CEntityPointer m_penToDamage "Entity to Damage" 'E' COLOR(0x7F0000FF),                // 0xE505
  6 BOOL m_bDamageFromTriggerer "DamageFromTriggerer" 'S' COLOR(0x7F0000FF) = FALSE,      // 0xE506
 10 CEntityPointer m_penLastDamaged,                                                      // 0xE50A
 11 FLOAT m_tmLastDamage = 0.0f,                                                          // 0xE50B

components:
  1 model   MODEL_DAMAGER   "Models\\Editor\\Copier.mdl",
  2 texture TEXTURE_DAMAGER "Models\\Editor\\Copier.tex",

functions:
  const CTString &GetDescription(void) const
  {
    return m_strDescription;
  }

  void DamageEntity(CEntity *penCaused)
  {
    CEntity *penInflictor = m_bDamageFromTriggerer ? penCaused : (CEntity *)this;
    CEntity *penVictim = m_penToDamage != NULL ? (CEntity *)&*m_penToDamage : penCaused;
    if (penVictim == NULL) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (penVictim == m_penLastDamaged && m_tmLastDamage + 0.1f > tmNow) {
      return;
    }
    InflictDirectDamage(penVictim, penInflictor, m_dmtType, m_fAmmount, penVictim->GetPlacement().pl_vPosition,
                        FLOAT3D(0.0f, 1.0f, 0.0f));
    m_penLastDamaged = penVictim;
    m_tmLastDamage = tmNow;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_DAMAGER);
    SetModelMainTexture(TEXTURE_DAMAGER);
    m_strDescription.PrintF("%s:%g", DamageType_enum.NameForValue(INDEX(m_dmtType)), m_fAmmount);

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger eTrigger) : {
        DamageEntity(eTrigger.penCaused);
        resume;
      }
      otherwise () : { resume; }
    }
  }
};

508
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Common.h>
%}

uses "Felmor/World/Global";

enum WaterSize {
  0 WS_SMALL "",
  1 WS_BIG "",
  2 WS_LARGE "",
};

// The thrower and the size of the drop.
event EWater {   // 0x1fc0000
  CEntityPointer penLauncher,
  enum WaterSize wsSize,
};

// A self-propelled drop of water, lit by a small bluish light: it flies straight until it hits
// something or five seconds pass; a hit damages and kicks what it struck, and the drop is gone.
class CWater : CMovableModelEntity {
name "Water";
thumbnail "";

properties:
  1 CEntityPointer m_penLauncher,             // 0x1fc01: the thrower, inflictor of the damage
  2 enum WaterSize m_wsSize = WS_SMALL,       // 0x1fc02
 10 FLOAT m_fDamageAmount = 0.0f,             // 0x1fc0a
 11 FLOAT m_tmCanHitLauncher = 0.0f,          // 0x1fc0b: till then the thrower is passed through
 12 FLOAT m_fKickSpeed = 0.0f,                // 0x1fc0c
  {
    CLightSource m_lsLight;
  }

components:
  1 class CLASS_LIGHT "Classes\\Light.ecl",                                                   // 0x1fc01
 10 model MODEL_WATER_DROP "Models\\Enemies\\Elementals\\Projectile\\WaterDrop.mdl",          // 0x1fc0a
 11 texture TEXTURE_WATER_DROP "Models\\Enemies\\Elementals\\WaterManFX.tex",                // 0x1fc0b
210 texture TEX_SPEC_WEAK "Models\\SpecularTextures\\Weak.tex",                              // 0x1fcd2
211 texture TEX_SPEC_MEDIUM "Models\\SpecularTextures\\Medium.tex",                          // 0x1fcd3
212 texture TEX_SPEC_STRONG "Models\\SpecularTextures\\Strong.tex",                          // 0x1fcd4

functions:
  // The light is not saved with the drop: it is built again.
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    SetupLightSource();
  }

  CLightSource *GetLightSource(void)
  {
    if (IsPredictor()) {
      return NULL;
    }
    return &m_lsLight;
  }

  void RenderParticles(void)
  {
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 0.2f;
    lsNew.ls_rFallOff = 1.0f;
    lsNew.ls_colColor = 0x7F7FFF00;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = NULL;
    m_lsLight.ls_penEntity = this;
    m_lsLight.SetLightSource(lsNew);
  }

  // Damages and kicks the entity hit, along the drop's flight.
  void WaterTouch(CEntityPointer penHit)
  {
    FLOAT3D vDirection;
    AnglesToDirectionVector(GetPlacement().pl_aOrientation, vDirection);
    InflictDirectDamage(penHit, m_penLauncher, DMT_PROJECTILE, m_fDamageAmount, GetPlacement().pl_vPosition, vDirection);
    FLOAT3D vForward;
    GetHeadingDirection(0.0f, vForward);
    KickEntity(penHit, vForward * m_fKickSpeed);
  }

procedures:
  // 0x1fc0001: five seconds of flight at most; 0x1fc0002 the wait; 0x1fc0003 its end
  WaterFly() {
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETouch eTouch) : {
        m_tmCanHitLauncher = 0.0f;
        CEntity *penTouched = eTouch.penOther;
        if (!IsOfClass(penTouched, "Water") && !(penTouched->GetRenderType() & 4)) {
          WaterTouch(eTouch.penOther);
          stop;
        }
        // another drop or a brush: the drop ends only once it has lost most of its drive
        if (0.25f * en_vDesiredTranslation.Length() > en_vCurrentTranslation.Length()) {
          stop;
        }
        resume;
      }
      on (EPass ePass) : {
        CEntity *penPassing = ePass.penOther;
        const BOOL bGrace = penPassing == m_penLauncher && _pTimer->CurrentTick() <= m_tmCanHitLauncher;
        if (bGrace || IsOfClass(penPassing, "Water")) {
          resume;
        }
        WaterTouch(ePass.penOther);
        stop;
      }
      on (ETimer) : { stop; }
      on (EDeath) : { stop; }
    }
    UnsetTimer();
    return EEnd();
  }

  Main(EWater ew) {
    // 1-3
    m_penLauncher = ew.penLauncher;
    m_wsSize = ew.wsSize;
    InitAsModel();
    SetPhysicsFlags(0x20000204);
    SetCollisionFlags(0x238C04);
    SetComponents(this, *en_pmoModelObject, MODEL_WATER_DROP, TEXTURE_WATER_DROP, 0, TEX_SPEC_STRONG, 0);
    // 4: damage, kick, stretch and drive by size; any other size is not launched
    CMovableEntity *penLauncher = NULL;
    if (m_penLauncher != NULL && (m_penLauncher->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      penLauncher = (CMovableEntity *)&*m_penLauncher;
    }
    switch (m_wsSize) {
    case WS_LARGE:
      m_fDamageAmount = 40.0f;
      m_fKickSpeed = 40.0f;
      en_pmoModelObject->StretchModel(FLOAT3D(16.0f, 16.0f, 16.0f));
      LaunchAsPropelledProjectile(FLOAT3D(0.0f, 0.0f, -80.0f), penLauncher);
      break;
    case WS_BIG:
      m_fDamageAmount = 20.0f;
      m_fKickSpeed = 20.0f;
      en_pmoModelObject->StretchModel(FLOAT3D(4.0f, 4.0f, 4.0f));
      LaunchAsPropelledProjectile(FLOAT3D(0.0f, 0.0f, -50.0f), penLauncher);
      break;
    case WS_SMALL:
      m_fDamageAmount = 10.0f;
      m_fKickSpeed = 10.0f;
      LaunchAsPropelledProjectile(FLOAT3D(0.0f, 0.0f, -30.0f), penLauncher);
      break;
    default:
      break;
    }
    // 5-6
    ModelChangeNotify();
    SetupLightSource();
    m_tmCanHitLauncher = _pTimer->CurrentTick() + 1.0f;
    // 7: 0x1fc0004 flies, 0x1fc0005 ends
    wait() {
      on (EBegin) : { call WaterFly(); }
      on (EEnd) : { stop; }
    }
    Destroy();
    return;
  }
};

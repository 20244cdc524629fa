237
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";

enum EnvironmentParticlesHolderType {
  0 EPHT_NONE "None",
  1 EPHT_GROWTH "Growth",
  2 EPHT_RAIN "Rain",
  3 EPHT_SNOW "Snow",
};

%{
// The height map and the plant atlas stay in memory unchanged, with their own colours, so that
// the weather reads their texels at any time.
#define HOLDER_TEXTURE_FORCE (TEX_STATIC | TEX_CONSTANT | TEX_KEEPCOLOR)
static_assert(HOLDER_TEXTURE_FORCE == 0x860, "the flags a holder's height map is forced with");

// A texture of the holder from a file; one that cannot be loaded is warned about and the
// holder goes on without it.
static void BindTexture(CModelObject &mo, const CTFileName &fnm)
{
  if (fnm == "") {
    return;
  }
  try {
    mo.mo_toTexture.SetData_t(fnm);
  } catch (char *strError) {
    WarningMessage("%s", strError);
  }
}

// The intensity of a weather at the lerped time: 0 before its start, rising over the start
// duration, 1 until its end, falling over the start duration again. Taken in this order, no
// duration of 0 or less is ever divided by. At the very end the rise would go on past 1 (to
// the time since the start over the duration): the factor never leaves 0 .. 1.
static FLOAT WeatherFactor(FLOAT tmStart, FLOAT tmEnd, FLOAT tmDuration)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick();
  FLOAT fFactor;
  if (t <= tmStart) {
    fFactor = 0.0f;
  } else if (t >= tmEnd + tmDuration) {
    fFactor = 0.0f;
  } else if (t < tmEnd && t > tmStart + tmDuration) {
    fFactor = 1.0f;
  } else if (t > tmEnd) {
    fFactor = 1.0f - (t - tmEnd) / tmDuration;
  } else {
    fFactor = (t - tmStart) / tmDuration;
  }
  return Clamp(fFactor, 0.0f, 1.0f);
}
%}

// The weather of one region of a level: rain, snow or growth inside a box, over a height map
// that gives the ground (and, for growth, where plants stand). Holders chain through "Next env.
// particles holder"; the viewer's particles walk the chain from the world settings controller and
// draw each holder's weather around the viewer. The holder only keeps the settings and the
// timing: EStart starts its rain and snow, EStop lets them die away, both over the start
// durations. All times are game times in seconds.
class CEnvironmentParticlesHolder : CRationalEntity {
name "EnvironmentParticlesHolder";
thumbnail "Thumbnails\\EnvironmentParticlesHolder.tbn";
features "HasName", "HasDescription", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' = "Env. particles holder",                      // 0xED01
  6 CTString m_strDescription = "",
  2 CTFileName m_fnHeightMap "Height map" 'R' = CTString(""),
  3 FLOATaabbox3D m_boxHeightMap "Height map box" 'B' = FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)),
  4 enum EnvironmentParticlesHolderType m_ephtType "Type" 'Y' = EPHT_NONE,
  5 CEntityPointer m_penNextHolder "Next env. particles holder" 'T',
 10 FLOAT m_tmRainStart = -1.0f,                                                   // 0xED0A
 11 FLOAT m_tmRainEnd = -1.0f,
 12 FLOAT m_tmSnowStart = -1.0f,
 13 FLOAT m_tmSnowEnd = -1.0f,
 20 CModelObject m_moHeightMap,                                                    // its texture is the height map
 22 CModelObject m_moParticleTexture,                                              // its texture is the plant atlas
 40 CTFileName m_fnParticleTexture "Particle Texture" = CTString(""),
 50 FLOAT m_fGrowthFrequency "Growth frequency" = 1.0f,                            // 0xED32: plant spacing
 51 FLOAT m_fGrowthRadius "Growth radius" = 50.0f,
 52 FLOAT m_fGrowthFadeRadius "Growth fade radius" = 50.0f,
 53 BOOL m_bGrowthHighResMap "Growth high res map" = TRUE,
 54 INDEX m_iGrowthMapTilesX "Growth map tiles X" = 1,
 55 INDEX m_iGrowthMapTilesY "Growth map tiles Y" = 1,
 56 FLOAT m_fGrowthMinSize "Growth min. size" = 1.0f,
 57 FLOAT m_fGrowthMaxSize "Growth max. size" = 1.0f,
 58 FLOAT m_fGrowthSinkFactor "Growth sink factor" = 0.0f,
 70 FLOAT m_fRainStartDuration "Rain start duration" = 10.0f,                      // 0xED46
 71 FLOAT m_fSnowStartDuration "Snow start duration" = 10.0f,
  {
    // the growth caches the viewer's particles keep for this holder, one for each draw port
    CListHead m_lhCache;
  }

components:
  1 model   MODEL_ENVIRONMENTPARTICLESHOLDER   "ModelsMP\\Editor\\EnvironmentParticlesHolder.mdl",
  2 texture TEXTURE_ENVIRONMENTPARTICLESHOLDER "ModelsMP\\Editor\\EnvironmentParticlesHolder.tex",

functions:
  // The caches still kept go with the holder.
  void ~CEnvironmentParticlesHolder(void)
  {
    FreeGrowthCaches(m_lhCache);
  }

  FLOAT GetRainFactor(void)
  {
    return WeatherFactor(m_tmRainStart, m_tmRainEnd, m_fRainStartDuration);
  }

  FLOAT GetSnowFactor(void)
  {
    return WeatherFactor(m_tmSnowStart, m_tmSnowEnd, m_fSnowStartDuration);
  }

  // The height map (NULL when none is loaded), kept readable, and its box in the world.
  void GetHeightMapData(CTextureData *&ptdHeightMap, FLOATaabbox3D &boxHeightMap)
  {
    ptdHeightMap = m_moHeightMap.mo_toTexture.GetData();
    if (ptdHeightMap != NULL) {
      ptdHeightMap->Force(HOLDER_TEXTURE_FORCE);
    }
    boxHeightMap = m_boxHeightMap;
    boxHeightMap += GetPlacement().pl_vPosition;
  }

  // The plant atlas is read through m_moParticleTexture.
  void GetParticleTexture(void)
  {
  }

  void Precache(void)
  {
    CTextureData *ptd = m_moHeightMap.mo_toTexture.GetData();
    if (ptd != NULL) {
      ptd->Force(HOLDER_TEXTURE_FORCE);
    }
  }

  // The next holder must be exactly of this class: one derived from it is refused too.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CEnvironmentParticlesHolder, m_penNextHolder)) {
      return penTarget != NULL && IsOfClass(penTarget, "EnvironmentParticlesHolder");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

procedures:
  Main() {
    // 1.
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    // 2. and 3.
    BindTexture(m_moHeightMap, m_fnHeightMap);
    BindTexture(m_moParticleTexture, m_fnParticleTexture);
    // 4.
    if (m_fGrowthFadeRadius > m_fGrowthRadius) {
      m_fGrowthFadeRadius = m_fGrowthRadius;
    }
    m_fGrowthSinkFactor = Clamp(m_fGrowthSinkFactor, 0.0f, 1.0f);
    // 5.
    SetModel(MODEL_ENVIRONMENTPARTICLESHOLDER);
    SetModelMainTexture(TEXTURE_ENVIRONMENTPARTICLESHOLDER);
    // 6. no weather until started
    m_tmRainStart = 99999.0f;
    m_tmSnowStart = 99999.0f;
    m_tmRainEnd = 100000.0f;
    m_tmSnowEnd = 100000.0f;
    // 7.
    m_strDescription = EnvironmentParticlesHolderType_enum.NameForValue(m_ephtType);
    // 8. rain and snow both, whatever the type
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        m_tmRainStart = _pTimer->CurrentTick();
        m_tmSnowStart = m_tmRainStart;
        m_tmRainEnd = 1000000.0f;
        m_tmSnowEnd = 1000000.0f;
        resume;
      }
      on (EStop) : {
        m_tmRainEnd = _pTimer->CurrentTick();
        m_tmSnowEnd = m_tmRainEnd;
        resume;
      }
      otherwise () : { resume; }
    }
  }
};

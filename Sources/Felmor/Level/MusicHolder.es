222
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicFade.h>

#include <algorithm>
#include <cmath>

// "Template" of the enemy base
#define PROPERTYID_ENEMYBASE_TEMPLATE 0x13656
// the woman's "Kamikaze Carrier": she counts twice
#define PROPERTYID_WOMAN_KAMIKAZECARRIER 0x1400A
// the enemy spawner's "Template Target", "Count total" and "Type"
#define PROPERTYID_ENEMYSPAWNER_TEMPLATE 0x13001
#define PROPERTYID_ENEMYSPAWNER_COUNTTOTAL 0x13008
#define PROPERTYID_ENEMYSPAWNER_TYPE 0x1300F
// the spawner's type that only moves an enemy placed elsewhere
#define ENEMYSPAWNER_TELEPORTER 4
// the trigger's "Score": a secret when above 0
#define PROPERTYID_TRIGGER_SCORE 0xCD10

// The enemy base's score and last fuss time, by property id.
#define PROPERTYID_ENEMYBASE_LASTFUSSTIME 0x1368D
#define PROPERTYID_ENEMYBASE_SCORE 0x1368E

// A channel's level moves between these two, and is scaled by this into the sound's volume.
#define MUSIC_LEVEL_LOW 0.02f
#define MUSIC_LEVEL_HIGH 0.98f
#define MUSIC_VOLUME_SCALE 0.25f
// Fuss makers silent for longer than this are no longer counted.
#define MUSIC_FUSS_TIMEOUT 10.0f
#define MUSIC_TYPES 5

// The factors by which a channel's level grows or falls each tick, so that it goes from the low
// to the high level, or back, in fade time seconds.
FLOAT FadeInFactor(FLOAT fFadeTime)
{
  const FLOAT fRatio = MUSIC_LEVEL_HIGH / MUSIC_LEVEL_LOW;
  return (FLOAT)pow((double)fRatio, (double)(CTimer::TickQuantum / fFadeTime));
}

FLOAT FadeOutFactor(FLOAT fFadeTime)
{
  const FLOAT fRatio = MUSIC_LEVEL_LOW / MUSIC_LEVEL_HIGH;
  return (FLOAT)pow((double)fRatio, (double)(CTimer::TickQuantum / fFadeTime));
}
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

enum MusicType {
  0 MT_LIGHT "light",
  1 MT_MEDIUM "medium",
  2 MT_HEAVY "heavy",
  3 MT_EVENT "event",
  4 MT_CONTINUOUS "continuous",
};

event EChangeMusic {   // 0xDE0000
  enum MusicType mtType,
  CTFileName fnMusic,
  FLOAT fVolume,
  BOOL bForceStart,
};

%{
// The volume, the two channels' levels and sounds, and the sub-channel of each music type.
static FLOAT CMusicHolder::*const _afVolume[MUSIC_TYPES] = {
  &CMusicHolder::m_fVolume0, &CMusicHolder::m_fVolume1, &CMusicHolder::m_fVolume2,
  &CMusicHolder::m_fVolume3, &CMusicHolder::m_fVolume4};
static FLOAT CMusicHolder::*const _afLevel[2][MUSIC_TYPES] = {
  {&CMusicHolder::m_fLevel00, &CMusicHolder::m_fLevel01, &CMusicHolder::m_fLevel02,
   &CMusicHolder::m_fLevel03, &CMusicHolder::m_fLevel04},
  {&CMusicHolder::m_fLevel10, &CMusicHolder::m_fLevel11, &CMusicHolder::m_fLevel12,
   &CMusicHolder::m_fLevel13, &CMusicHolder::m_fLevel14}};
static CSoundObject CMusicHolder::*const _asoMusic[2][MUSIC_TYPES] = {
  {&CMusicHolder::m_soMusic00, &CMusicHolder::m_soMusic01, &CMusicHolder::m_soMusic02,
   &CMusicHolder::m_soMusic03, &CMusicHolder::m_soMusic04},
  {&CMusicHolder::m_soMusic10, &CMusicHolder::m_soMusic11, &CMusicHolder::m_soMusic12,
   &CMusicHolder::m_soMusic13, &CMusicHolder::m_soMusic14}};
static INDEX CMusicHolder::*const _aiSubChannel[MUSIC_TYPES] = {
  &CMusicHolder::m_iSubChannel0, &CMusicHolder::m_iSubChannel1, &CMusicHolder::m_iSubChannel2,
  &CMusicHolder::m_iSubChannel3, &CMusicHolder::m_iSubChannel4};
%}

// Plays the level's music by how hard the fight is: light music while nobody fights, medium or
// heavy music by the summed score of the enemies fighting, cross-faded; event and continuous
// tracks when a changer asks. It also keeps the level's bookkeeping: the boss and enemy counter
// the HUD shows, the counts of enemies and secrets, the last player marker.
class CMusicHolder : CRationalEntity {
name "MusicHolder";
thumbnail "Thumbnails\\MusicHolder.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName = "MusicHolder",                                        // 0xDE01: not editable, every holder has this name
  2 FLOAT m_fScoreMedium "Score Medium" COLOR(0x7F0000FF) = 100.0f,           // 0xDE02
  3 FLOAT m_fScoreHeavy "Score Heavy" COLOR(0x7F0000FF) = 1000.0f,            // 0xDE03
 10 CTFileName m_fnMusic0 "Music Light" 'M' COLOR(0x7F0000FF) = CTString(""), // 0xDE0A
 11 CTFileName m_fnMusic1 "Music Medium" COLOR(0x7F0000FF) = CTString(""),    // 0xDE0B
 12 CTFileName m_fnMusic2 "Music Heavy" COLOR(0x7F0000FF) = CTString(""),     // 0xDE0C
 13 CTFileName m_fnMusic3 = CTString(""),                                     // 0xDE0D: set by changers only
 14 CTFileName m_fnMusic4 = CTString(""),                                     // 0xDE0E: set by changers only
 20 FLOAT m_fVolume0 "Volume Light" 'V' COLOR(0x7F0000FF) = 1.0f,             // 0xDE14
 21 FLOAT m_fVolume1 "Volume Medium" COLOR(0x7F0000FF) = 1.0f,                // 0xDE15
 22 FLOAT m_fVolume2 "Volume Heavy" COLOR(0x7F0000FF) = 1.0f,                 // 0xDE16
 23 FLOAT m_fVolume3 = 1.0f,                                                  // 0xDE17
 24 FLOAT m_fVolume4 = 1.0f,                                                  // 0xDE18
100 CEntityPointer m_penLevelBoss,                                             // 0xDE64
102 CEntityPointer m_penHudCounter,                                            // 0xDE66
104 INDEX m_ctLevelEnemies = 0,                                                // 0xDE68
105 CEntityPointer m_penLastPlayerMarker,                                      // 0xDE69
106 INDEX m_ctLevelSecrets = 0,                                                // 0xDE6A
101 FLOAT m_fCrossFadeTime = 1.0f,                                             // 0xDE65
103 enum MusicType m_mtActiveType = MT_LIGHT,                                  // 0xDE67
110 FLOAT m_fLevel00 = 1.0f,                                                   // 0xDE6E: level of channel 0 of light
210 FLOAT m_fLevel10 = 1.0f,                                                   // 0xDED2
111 FLOAT m_fLevel01 = 1.0f,                                                   // 0xDE6F
211 FLOAT m_fLevel11 = 1.0f,                                                   // 0xDED3
112 FLOAT m_fLevel02 = 1.0f,                                                   // 0xDE70
212 FLOAT m_fLevel12 = 1.0f,                                                   // 0xDED4
113 FLOAT m_fLevel03 = 1.0f,                                                   // 0xDE71
213 FLOAT m_fLevel13 = 1.0f,                                                   // 0xDED5
114 FLOAT m_fLevel04 = 1.0f,                                                   // 0xDE72
214 FLOAT m_fLevel14 = 1.0f,                                                   // 0xDED6
120 CSoundObject m_soMusic00,                                                  // 0xDE78: channel 0 of light
220 CSoundObject m_soMusic10,                                                  // 0xDEDC
121 CSoundObject m_soMusic01,                                                  // 0xDE79
221 CSoundObject m_soMusic11,                                                  // 0xDEDD
122 CSoundObject m_soMusic02,                                                  // 0xDE7A
222 CSoundObject m_soMusic12,                                                  // 0xDEDE
123 CSoundObject m_soMusic03,                                                  // 0xDE7B
223 CSoundObject m_soMusic13,                                                  // 0xDEDF
124 CSoundObject m_soMusic04,                                                  // 0xDE7C
224 CSoundObject m_soMusic14,                                                  // 0xDEE0
130 INDEX m_iSubChannel0 = 1,                                                  // 0xDE82: active channel of light
131 INDEX m_iSubChannel1 = 1,                                                  // 0xDE83
132 INDEX m_iSubChannel2 = 1,                                                  // 0xDE84
133 INDEX m_iSubChannel3 = 1,                                                  // 0xDE85
134 INDEX m_iSubChannel4 = 1,                                                  // 0xDE86
  {
    // The enemies fighting a player. Not saved: each enemy adds itself again when loaded. The
    // list holds a reference to each member while it is listed, so that a member destroyed
    // without leaving it is still there to be dropped.
    CDynamicContainer<CEntity> m_cenFightingEnemies;
  }

components:
  1 model   MODEL_MUSICHOLDER   "Models\\Editor\\MusicHolder.mdl",
  2 texture TEXTURE_MUSICHOLDER "Models\\Editor\\MusicHolder.tex",

functions:
  /*------------------------------------------------------------------------ the fuss makers */

  // An enemy joins the fuss, once.
  void AddFussMaker(CEntity *pen)
  {
    if (pen == NULL || m_cenFightingEnemies.IsMember(pen)) {
      return;
    }
    m_cenFightingEnemies.Add(pen);
    pen->AddReference();
  }

  // An enemy leaves the fuss: the last one takes its place.
  void RemoveFussMaker(CEntity *pen)
  {
    if (pen == NULL || !m_cenFightingEnemies.IsMember(pen)) {
      return;
    }
    m_cenFightingEnemies.Remove(pen);
    pen->RemReference();
  }

  // The holder ends: it lets go of the enemies it lists.
  void OnEnd(void)
  {
    while (m_cenFightingEnemies.Count() > 0) {
      RemoveFussMaker(&m_cenFightingEnemies[m_cenFightingEnemies.Count() - 1]);
    }
    CRationalEntity::OnEnd();
  }

  // The summed score of the enemies fighting, each truncated.
  INDEX GetFussMakersScore(void)
  {
    INDEX iScore = 0;
    for (INDEX i = 0; i < m_cenFightingEnemies.Count(); i++) {
      CEntity *pen = &m_cenFightingEnemies[i];
      iScore += (INDEX)PropertyValue<FLOAT>(pen, CEntityProperty::EPT_FLOAT, PROPERTYID_ENEMYBASE_SCORE, 0.0f);
    }
    return iScore;
  }

  // Enemies destroyed without leaving are dropped unread; those that have not fought for a
  // while leave the fuss on their own.
  void CheckOldFussMakers(void)
  {
    CDynamicContainer<CEntity> cenDeleted;
    for (INDEX i = 0; i < m_cenFightingEnemies.Count(); i++) {
      CEntity *pen = &m_cenFightingEnemies[i];
      if (pen->GetFlags() & ENF_DELETED) {
        cenDeleted.Add(pen);
      }
    }
    for (INDEX i = 0; i < cenDeleted.Count(); i++) {
      RemoveFussMaker(&cenDeleted[i]);
    }

    const FLOAT tmLimit = _pTimer->CurrentTick() - MUSIC_FUSS_TIMEOUT;
    CDynamicContainer<CEntity> cenOld;
    cenOld.SetAllocationStep(256);
    for (INDEX i = 0; i < m_cenFightingEnemies.Count(); i++) {
      CEntity *pen = &m_cenFightingEnemies[i];
      const FLOAT tmLast = PropertyValue<FLOAT>(pen, CEntityProperty::EPT_FLOAT, PROPERTYID_ENEMYBASE_LASTFUSSTIME, 0.0f);
      if (tmLast < tmLimit) {
        cenOld.Add(pen);
      }
    }
    // leaving reorders the list: not while walking it; the enemy leaves as it does when it dies
    // (a boss that is no longer the level's boss is reported and clears it) and joins again when
    // it fights
    for (INDEX i = 0; i < cenOld.Count(); i++) {
      CEntityPointer pen = &cenOld[i];
      ((CEnemyBase *)&*pen)->RemoveFromFuss();
    }
  }

  /*-------------------------------------------------------------------------- the counts */

  // The level's enemies and secrets, counted from its live entities.
  void CountEnemies(void)
  {
    m_ctLevelEnemies = 0;
    m_ctLevelSecrets = 0;
    CDynamicContainer<CEntity> &cen = GetWorld()->wo_cenEntities;
    for (INDEX i = 0; i < cen.Count(); i++) {
      CEntity *pen = &cen[i];
      if (IsDerivedFromClass(pen, "Enemy Base")) {
        // a spawner's template never fights
        if (!PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, PROPERTYID_ENEMYBASE_TEMPLATE, FALSE)) {
          m_ctLevelEnemies++;
          if (IsCarrier(pen)) {
            m_ctLevelEnemies++;
          }
        }
      } else if (IsDerivedFromClass(pen, "Enemy Spawner")) {
        const INDEX iType = PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, PROPERTYID_ENEMYSPAWNER_TYPE, 0);
        if (iType != ENEMYSPAWNER_TELEPORTER) {
          const INDEX ctTotal = PropertyValue<INDEX>(pen, CEntityProperty::EPT_INDEX, PROPERTYID_ENEMYSPAWNER_COUNTTOTAL, 0);
          m_ctLevelEnemies += ctTotal;
          CEntity *penTemplate = PropertyValue<CEntityPointer>(pen, CEntityProperty::EPT_ENTITYPTR,
                                                               PROPERTYID_ENEMYSPAWNER_TEMPLATE, CEntityPointer());
          if (IsCarrier(penTemplate)) {
            m_ctLevelEnemies += ctTotal;
          }
        }
      } else if (IsDerivedFromClass(pen, "Trigger")) {
        if (PropertyValue<FLOAT>(pen, CEntityProperty::EPT_FLOAT, PROPERTYID_TRIGGER_SCORE, 0.0f) > 0.0f) {
          m_ctLevelSecrets++;
        }
      }
    }
  }

  // A woman who carries a kamikaze.
  BOOL IsCarrier(CEntity *pen)
  {
    return pen != NULL && IsOfClass(pen, "Woman") &&
           PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, PROPERTYID_WOMAN_KAMIKAZECARRIER, FALSE);
  }

  /*---------------------------------------------------------------------------- the channels */

  FLOAT &TypeVolume(INDEX iType)
  {
    return MemberOf(this, _afVolume[iType]);
  }

  FLOAT &Level(INDEX iType, INDEX iChannel)
  {
    return MemberOf(this, _afLevel[iChannel][iType]);
  }

  CSoundObject &Channel(INDEX iType, INDEX iChannel)
  {
    return MemberOf(this, _asoMusic[iChannel][iType]);
  }

  // The channel of the type that plays, 0 or 1. A world, a demo or a saved game may hold any
  // number there: another is taken as 1, its default, and told once.
  INDEX &ActiveChannel(INDEX iType)
  {
    INDEX &iChannel = MemberOf(this, _aiSubChannel[iType]);
    if (iChannel != 0 && iChannel != 1) {
      CPrintF("MusicHolder: active channel %d of music type %d is neither 0 nor 1, 1 is taken\n", iChannel, iType);
      iChannel = 1;
    }
    return iChannel;
  }

  // The channel's sound gets its level scaled by the type's volume.
  void SetChannelVolume(INDEX iType, INDEX iChannel, FLOAT fVolume)
  {
    CSoundObject &so = Channel(iType, iChannel);
    so.so_spNew.sp_fLeftVolume = fVolume * MUSIC_VOLUME_SCALE;
    so.so_spNew.sp_fRightVolume = fVolume * MUSIC_VOLUME_SCALE;
  }

  void UpdateChannelVolume(INDEX iType, INDEX iChannel)
  {
    SetChannelVolume(iType, iChannel, Level(iType, iChannel) * TypeVolume(iType));
  }

  // A new track of a type starts paused and quiet on its other channel; an empty one changes
  // only the type's volume.
  void ChangeMusicChannel(enum MusicType mtType, const CTFileName &fnNewMusic, FLOAT fNewVolume)
  {
    const INDEX iType = (INDEX)mtType;
    const BOOL bNewTrack = CTString(fnNewMusic) != "";
    if (bNewTrack) {
      ActiveChannel(iType) = (ActiveChannel(iType) + 1) % 2;
    }
    TypeVolume(iType) = fNewVolume;
    if (!bNewTrack) {
      return;
    }
    const INDEX iChannel = ActiveChannel(iType);
    CSoundObject &so = Channel(iType, iChannel);
    PlaySound(so, fnNewMusic, mtType == MT_EVENT ? SPF_MUSIC : SPF_LOOP | SPF_MUSIC | SPF_NONGAME);
    Level(iType, iChannel) = MUSIC_LEVEL_LOW;
    so.so_slFlags |= SPF_PAUSED;
    SetChannelVolume(iType, iChannel, MUSIC_LEVEL_LOW);
  }

  void FadeInChannel(INDEX iType, INDEX iChannel)
  {
    CSoundObject &so = Channel(iType, iChannel);
    if (!so.IsPlaying()) {
      return;
    }
    so.so_slFlags &= ~SPF_PAUSED;
    FLOAT &fLevel = Level(iType, iChannel);
    if (fLevel < MUSIC_LEVEL_HIGH) {
      fLevel = std::min(fLevel * FadeInFactor(m_fCrossFadeTime), 1.0f);
    }
    UpdateChannelVolume(iType, iChannel);
  }

  // A channel faded out is paused where it is, its level kept.
  void FadeOutChannel(INDEX iType, INDEX iChannel)
  {
    CSoundObject &so = Channel(iType, iChannel);
    if (!so.IsPlaying() || (so.so_slFlags & SPF_PAUSED)) {
      return;
    }
    FLOAT &fLevel = Level(iType, iChannel);
    if (fLevel < MUSIC_LEVEL_LOW) {
      so.so_slFlags |= SPF_PAUSED;
      return;
    }
    fLevel *= FadeOutFactor(m_fCrossFadeTime);
    UpdateChannelVolume(iType, iChannel);
  }

  void CrossFadeOneChannel(enum MusicType mtType)
  {
    const INDEX iType = (INDEX)mtType;
    if (mtType == m_mtActiveType) {
      const INDEX iActive = ActiveChannel(iType);
      FadeInChannel(iType, iActive);
      FadeOutChannel(iType, 1 - iActive);
    } else {
      FadeOutChannel(iType, 0);
      FadeOutChannel(iType, 1);
    }
  }

  /*-------------------------------------------------------------------------- the evaluation */

  // The light music's rule: the score turns it medium or heavy.
  void ChooseFromLight(FLOAT fScore)
  {
    if (fScore >= m_fScoreHeavy) {
      m_mtActiveType = MT_HEAVY;
      m_fCrossFadeTime = 1.0f;
    } else if (fScore >= m_fScoreMedium) {
      m_mtActiveType = MT_MEDIUM;
      m_fCrossFadeTime = 1.0f;
    } else {
      m_fCrossFadeTime = 2.0f;
    }
  }

  // The music follows the fight; a fade step for every type.
  void EvaluateMusic(void)
  {
    CheckOldFussMakers();
    const FLOAT fScore = (FLOAT)GetFussMakersScore();

    switch (m_mtActiveType) {
    case MT_LIGHT:
      ChooseFromLight(fScore);
      break;
    case MT_MEDIUM:
      if (fScore <= 0.0f) {
        m_mtActiveType = MT_LIGHT;
        m_fCrossFadeTime = 2.0f;
      } else if (fScore >= m_fScoreHeavy) {
        m_mtActiveType = MT_HEAVY;
        m_fCrossFadeTime = 1.0f;
      } else {
        m_fCrossFadeTime = 1.0f;
      }
      break;
    case MT_HEAVY:
      if (fScore > 0.0f) {
        m_fCrossFadeTime = 1.0f;
      } else {
        m_mtActiveType = MT_LIGHT;
        m_fCrossFadeTime = 2.0f;
      }
      break;
    case MT_EVENT:
      if (Channel(MT_EVENT, 0).IsPlaying() || Channel(MT_EVENT, 1).IsPlaying()) {
        m_fCrossFadeTime = 0.5f;
      } else {
        m_mtActiveType = MT_LIGHT;
        ChooseFromLight(fScore);
      }
      break;
    default:
      m_fCrossFadeTime = 0.5f;
      break;
    }

    CrossFadeOneChannel(MT_LIGHT);
    CrossFadeOneChannel(MT_MEDIUM);
    CrossFadeOneChannel(MT_HEAVY);
    CrossFadeOneChannel(MT_EVENT);
    CrossFadeOneChannel(MT_CONTINUOUS);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MUSICHOLDER);
    SetModelMainTexture(TEXTURE_MUSICHOLDER);

    autowait(CTimer::TickQuantum);

    // every track starts paused; the light one is heard at once
    ChangeMusicChannel(MT_LIGHT, m_fnMusic0, m_fVolume0);
    ChangeMusicChannel(MT_MEDIUM, m_fnMusic1, m_fVolume1);
    ChangeMusicChannel(MT_HEAVY, m_fnMusic2, m_fVolume2);
    ChangeMusicChannel(MT_EVENT, m_fnMusic3, m_fVolume3);
    ChangeMusicChannel(MT_CONTINUOUS, m_fnMusic4, m_fVolume4);
    m_mtActiveType = MT_LIGHT;
    m_fLevel00 = 0.9604f;
    m_fCrossFadeTime = 0.01f;
    CrossFadeOneChannel(MT_LIGHT);

    // the rest of the level is there one tick later
    autowait(CTimer::TickQuantum);
    CountEnemies();

    while (TRUE) {
      wait(0.1f) {
        on (EBegin) : { resume; }
        on (EChangeMusic eChange) : {
          // a damaged world's changer may name no type at all
          if ((INDEX)eChange.mtType < 0 || (INDEX)eChange.mtType >= MUSIC_TYPES) {
            resume;
          }
          ChangeMusicChannel(eChange.mtType, eChange.fnMusic, eChange.fVolume);
          if (eChange.bForceStart) {
            m_mtActiveType = eChange.mtType;
          }
          stop;
        }
        on (ETimer) : { stop; }
      }
      EvaluateMusic();
    }
  }
};

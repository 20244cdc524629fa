407
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/World/Marker";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

// What a player does at an action marker of a scripted sequence.
enum PlayerAutoAction {
  1 PAA_RUN "Run",
  2 PAA_WAIT "Wait",
  3 PAA_USEITEM "UseItem",
  4 PAA_STOREWEAPON "StoreWeapon",
  5 PAA_DRAWWEAPON "DrawWeapon",
  6 PAA_LOOKAROUND "LookAround",
  7 PAA_RUNANDSTOP "RunAndStop",
  8 PAA_RECORDSTATS "RecordStats",
  9 PAA_ENDOFGAME "EndOfGame",
  10 PAA_SHOWSTATS "ShowStats",
  11 PAA_APPEARING "Appearing",
  12 PAA_WAITFOREVER "WaitForever",
  13 PAA_TELEPORT "Teleport",
  14 PAA_PICKITEM "PickItem",
  15 PAA_FALLDOWN "FallDown",
  16 PAA_FALLTOABYSS "FallToAbyss",
  17 PAA_RELEASEPLAYER "ReleasePlayer",
  18 PAA_STARTCOMPUTER "StartComputer",
  19 PAA_TRAVELINGINBEAM "TravelingInBeam",
  20 PAA_LOGOFIREMINIGUN "LogoFireMinigun",
  21 PAA_STARTCREDITS "StartCredits",
  22 PAA_STARTINTROSCROLL "StartIntroScroll",
  23 PAA_STOPSCROLLER "StopScroller",
  24 PAA_NOGRAVITY "NoGravity",
  25 PAA_TURNONGRAVITY "TurnOnGravity",
  26 PAA_ZELOGOFIRE "ZE Logo Fire",
  27 PAA_ZELOGODRAWWEAPON "ZE Logo draw weapon",
  28 PAA_STOPANDWAIT "StopAndWait",
};

%{
#include <Felmor/Player/Player.h>
%}

// A step of a scripted sequence: triggered by a player, it hands the player the chain of action
// markers that starts here; the player carries out each marker's action and goes on to its target.
class CPlayerActionMarker : CMarker {
name "PlayerActionMarker";
thumbnail "Thumbnails\\PlayerActionMarker.tbn";

properties:
  1 enum PlayerAutoAction m_paaAction "Action" 'A' COLOR(0x7F0000FF) = PAA_RUN,   // 0x19701
  2 FLOAT m_tmWait "Wait" 'W' COLOR(0x7F0000FF) = 0.0f,                           // 0x19702
  3 CEntityPointer m_penDoorForItem "Door for item" 'D' COLOR(0x7F0000FF),        // 0x19703
  4 CEntityPointer m_penTrigger "Trigger" 'G' COLOR(0x7F0000FF),                  // 0x19704
  5 FLOAT m_fSpeed "Speed" 'S' COLOR(0x7F0000FF) = 1.0f,                          // 0x19705
  6 CEntityPointer m_penItem "Item to pick" 'I' COLOR(0x7F0000FF),                // 0x19706

components:
  1 model   MODEL_MARKER     "Models\\Editor\\PlayerActionMarker.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\PlayerActionMarker.tex",

functions:
  // The marker's name, its action and the next marker.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    const char *strAction = PlayerAutoAction_enum.NameForValue(INDEX(m_paaAction));
    if (m_penTarget != NULL) {
      strDescription.PrintF("%s (%s)->%s", (const char *)m_strName, strAction, (const char *)m_penTarget->GetName());
    } else {
      strDescription.PrintF("%s (%s)-><none>", (const char *)m_strName, strAction);
    }
    return m_strDescription;
  }

  // The editor drops the next action marker of a chain and links it through "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\PlayerActionMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // A trigger by a player starts the chain on that player; a trigger by anything else is taken and
  // starts nothing.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent != EVENTCODE_ETrigger) {
      return FALSE;
    }
    CEntity *penCaused = ((const ETrigger &)ee).penCaused;
    if (IsDerivedFromClass(penCaused, "Player")) {
      EAutoAction eAutoAction;
      eAutoAction.penFirstMarker = this;
      penCaused->SendEvent(eAutoAction);
    }
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    if (m_tmWait < 0.05f) {
      m_tmWait = 0.05f;
    }
    return;
  }
};

#pragma once
// A world for the camera tests: players that keep the events they take, cameras and camera
// markers by property id, loops of markers, and the camera's own clock and the session's speed
// put back after each test.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Felmor/Cinematics/Camera.h>
#include <Felmor/Cinematics/CameraMarker.h>
#include <Felmor/Player/Player.h>

#include <functional>
#include <string>
#include <vector>

namespace felmortest {

inline ULONG CAM(INDEX n) { return (220UL << 8) + n; }   // a camera's property
inline ULONG CM(INDEX n) { return (224UL << 8) + n; }    // a camera marker's
const ULONG MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02;
const ULONG PLAYER_CAMERA = 0x19128;

inline CPlacement3D At(const FLOAT3D &v, const ANGLE3D &a = ANGLE3D(0, 0, 0)) { return CPlacement3D(v, a); }

// A player of a class derived from "Player", which keeps the events it takes.
class CCameraPlayer : public TProbe<CPlayer> {};

class CameraTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
    _pNetwork->SetRealTimeFactor(1.0f);
    Console();
  }
  void TearDown(void) override
  {
    _pNetwork->SetRealTimeFactor(1.0f);
    _pTimer->SetLerp(0.0f);
    GameTest::TearDown();
  }
  // A player in that slot at that place.
  CCameraPlayer *Player(INDEX iSlot, const FLOAT3D &vPos)
  {
    static CDLLEntityClass _decPlayer = {NULL, 0, NULL, 0, NULL, 0, "CameraPlayer", "", 32020, &CPlayer_DLLClass,
                                         [](void) -> CEntity * { return new CCameraPlayer; },
                                         NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    CCameraPlayer *pen = (CCameraPlayer *)CreateOfRecord(_decPlayer, At(vPos));
    PlacePlayer(iSlot, pen);
    return pen;
  }
  // A camera set up by fnSet and started; a camera with a target or auto-rotation past its wait.
  CCamera *Camera(const std::function<void(CEntity *)> &fnSet = nullptr, const CPlacement3D &pl = At(FLOAT3D(0, 0, 0)))
  {
    CEntity *pen = Create("Camera", pl);
    if (fnSet) {
      fnSet(pen);
    }
    pen->Initialize(EVoid());
    Ticks(3);
    return (CCamera *)pen;
  }
  // A camera marker, not started.
  CEntity *Marker(const char *strName, const CPlacement3D &pl, const std::function<void(CEntity *)> &fnSet = nullptr)
  {
    CEntity *pen = Create("CameraMarker", pl);
    Property<CTString>(pen, MARKER_NAME) = strName;
    if (fnSet) {
      fnSet(pen);
    }
    return pen;
  }
  // The markers linked in a ring through "Target" and started.
  void Loop(const std::vector<CEntity *> &apen)
  {
    for (size_t i = 0; i < apen.size(); i++) {
      Property<CEntityPointer>(apen[i], MARKER_TARGET) = apen[(i + 1) % apen.size()];
    }
    for (CEntity *pen : apen) {
      pen->Initialize(EVoid());
    }
  }
  void Trigger(CEntity *penCamera, CEntity *penCaused)
  {
    ETrigger e;
    e.penCaused = penCaused;
    Send(penCamera, e);
  }
  // The camera events the player took: 'S' a start, 'E' an end, each with the camera it names.
  static std::string CameraEvents(CCameraPlayer *pen, CEntity *penCamera)
  {
    std::string str;
    for (CEntityEvent *pee : pen->pr_apeeEvents) {
      if (pee->ee_slEvent == EVENTCODE_ECameraStart) {
        str += ((ECameraStart *)pee)->penCamera == penCamera ? "S" : "s?";
      } else if (pee->ee_slEvent == EVENTCODE_ECameraStop) {
        str += ((ECameraStop *)pee)->penCamera == penCamera ? "E" : "e?";
      }
    }
    return str;
  }
  // The game time of the last event of that code the player took; -1 for none.
  static FLOAT TimeOfLast(CCameraPlayer *pen, SLONG slEvent)
  {
    for (size_t i = pen->pr_apeeEvents.size(); i > 0; i--) {
      if (pen->pr_apeeEvents[i - 1]->ee_slEvent == slEvent) {
        return pen->pr_atmTimes[i - 1];
      }
    }
    return -1.0f;
  }
};

}  // namespace felmortest

#pragma once
// What the final boss's tests share: the bosses' hall (600 x 300 x 600, floor at y = 0) with a
// world settings controller, a devil model whose animation lengths the tests know, devils and
// devil markers made in it, and the debug switches put back after each test.

#include "BossTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Felmor/Bosses/Devil.h>
#include <Felmor/Bosses/DevilMarker.h>
#include <Felmor/Player/PlayerSettings.h>

#include "../../Engine/Base/StreamTestSupport.h"

namespace felmortest {

inline ULONG DevilID(INDEX n) { return (332UL << 8) + n; }
inline ULONG DevilMarkerID(INDEX n) { return (338UL << 8) + n; }
const ULONG DEVIL_STATE = (332UL << 8) + 0x0C;
const ULONG MARKER_NAME = 0xCA01;
const ULONG MARKER_TARGET = 0xCA02;

// Lengths in seconds of the fixture model's animations that the tests time; every other
// animation lasts 1 s.
const FLOAT DEVIL_WALK_LENGTH = 3.0f;    // 21
const FLOAT DEVIL_STAND_LENGTH = 2.0f;   // 23
const FLOAT DEVIL_ANGRY_LENGTH = 2.0f;   // 3 and 4

class DevilTest : public BossTest {
protected:
  void SetUp(void) override
  {
    BossTest::SetUp();
    WriteDevilModel();
    m_penController = StartController();
    ResetSwitches();
  }
  void TearDown(void) override
  {
    ResetSwitches();
    BossTest::TearDown();
  }
  static void ResetSwitches(void)
  {
    cht_bKillFinalBoss = 0;
    cht_bDebugFinalBoss = 0;
    cht_bDumpFinalBossData = 0;
    cht_bDebugFinalBossAnimations = 0;
  }
  // A box model of the devil's 30 animations and 4 weapon positions, written over the generated
  // one before anything loads it.
  static void WriteDevilModel(void)
  {
    static bool bWritten = false;
    if (bWritten) {
      return;
    }
    BoxModelSpec bms;
    bms.bms_vSize = FLOAT3D(1.0f, 2.4f, 1.0f);
    bms.bms_ctAnimations = 30;
    bms.bms_ctAttachments = 4;
    CModelData md;
    BuildBoxModel(md, bms);
    for (INDEX i = 0; i < 30; i++) {
      FLOAT fLength = 1.0f;
      fLength = i == 21 ? DEVIL_WALK_LENGTH : fLength;
      fLength = i == 23 ? DEVIL_STAND_LENGTH : fLength;
      fLength = (i == 3 || i == 4) ? DEVIL_ANGRY_LENGTH : fLength;
      md.SetSpeed(i, fLength / bms.bms_ctFrames);
    }
    CTMemoryStream strm;
    md.Write_t(&strm);
    WriteData("Models\\Enemies\\Devil\\Devil.mdl", streamtest::MemoryStreamData(strm));
    bWritten = true;
  }
  // A devil at the position, started; triggered, it begins its tour at once.
  CDevil *Devil(const FLOAT3D &vPos, CEntity *penAction = NULL, bool bTrigger = false)
  {
    CDevil *pen = (CDevil *)Held(Create("Devil", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    pen->m_penAction = penAction;
    pen->Initialize(EVoid());
    Ticks(3);
    if (bTrigger) {
      Send(pen, ETrigger());
      Tick();
    }
    return pen;
  }
  // A started devil marker with that action, leading to penTarget.
  CDevilMarker *Marker(const FLOAT3D &vPos, INDEX iAction, CEntity *penTarget = NULL, const char *strName = "M")
  {
    CDevilMarker *pen = (CDevilMarker *)Held(Create("DevilMarker", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    pen->m_datAction = (DevilActionType)iAction;
    pen->m_penTarget = penTarget;
    pen->Initialize(EVoid());
    pen->m_strName = strName;
    return pen;
  }
  // Called from the state the devil's stack holds on top, as a state it calls itself.
  static void CallState(CDevil *pen, SLONG slState)
  {
    const INDEX ct = pen->en_stslStateStack.Count();
    pen->Call(pen->en_stslStateStack[ct - 1], slState, TRUE, EVoid());
  }
  CWorldSettingsController *Controller(void) { return (CWorldSettingsController *)&*m_penController; }
  static INDEX Anim(CDevil *pen) { return pen->en_pmoModelObject->GetAnim(); }
  CEntityPointer m_penController;
};

}  // namespace felmortest

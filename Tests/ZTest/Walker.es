315
%{
#include <Engine/Base/Timer.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>

// Every walker writes here the actions it gets, so that a test sees predictors and real
// entities in one order: W<label>@<tick><p|r>:<translation x> for an action applied to a
// predictor (p) or a real entity (r), followed by +S for a step it sounded or +s for a step
// it left silent because the same tick had already sounded it.
static CTString _strWalkerLog;
extern "C" DECL_DLL CTString *ZTest_WalkerLog(void)
{
  return &_strWalkerLog;
}

// The keys under which a step is registered with the session's predicted events.
#define WALKER_SOUND_STEP 0x53544550UL
%}
uses "ZTest/Player";

// A player whose actions make sounds and things: button 1 sounds a step, once a tick whether
// a predictor or the entity itself gets there first, as the game's sound objects do; button 2
// drops another walker where it stands.
class CZWalker : CZPlayer {
name "ZWalker";
thumbnail "";
features "CanBePredictable";

properties:
  1 INDEX m_ctSteps "Steps" = 0,       // steps sounded by this entity

components:

functions:
  void ApplyAction(const CPlayerAction &pa, FLOAT tmLatency) {
    CZPlayer::ApplyAction(pa, tmLatency);
    _strWalkerLog += CTString(0, "W%d@%g%s:%g", m_iLabel, _pTimer->CurrentTick(), IsPredictor() ? "p" : "r",
                              pa.pa_vTranslation(1));
    if (pa.pa_ulButtons & 1) {
      if (!CheckEventPrediction(WALKER_SOUND_STEP, 0)) {
        m_ctSteps++;
        _strWalkerLog += "+S";
      } else {
        _strWalkerLog += "+s";
      }
    }
    _strWalkerLog += " ";
    if (pa.pa_ulButtons & 2) {
      CEntity *pen = GetWorld()->CreateEntity(en_plPlacement, en_pecClass);
      pen->Initialize(EVoid());
    }
  }

procedures:
};

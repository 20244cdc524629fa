200
%{
#include <EntityStub.h>
#include <MachineLog.h>
%}
uses "EngineEvents";

event EPing {
  INDEX iCount,
};
event EPong {};

class CMachine : CRationalEntity {
name "Machine";
thumbnail "";

properties:
  1 INDEX m_iPings = 0,
  2 FLOAT m_fDelay = 1.0f,

components:
  1 model MODEL_MACHINE "Models\\Machine.mdl",

functions:
  void Note(const char *str) { MachineLog(str); }

procedures:
  Main() {
    Note("main");
    autowait(m_fDelay);
    Note("timer");
    wait() {
      on (EBegin) : { Note("begin"); resume; }
      on (EPing ep) : { m_iPings = ep.iCount; call Answer(ep); }
      on (EPong) : { Note("pong"); stop; }
      otherwise () : { resume; }
    }
    Note("after wait");
    if (m_iPings > 1) {
      autowait(0.5f);
      Note("if timer");
    }
    while (m_iPings > 0) {
      m_iPings--;
      autowait(0.1f);
      Note("loop");
    }
    jump Idle();
  }

  Answer(EPing ep) {
    Note("answer");
    return EPong();
  }

  Idle() {
    wait() {
      on (EBegin) : { Note("idle"); resume; }
      otherwise () : { resume; }
    }
  }
};

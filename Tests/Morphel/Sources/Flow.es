300
%{
#include <EntityStub.h>
#include <MachineLog.h>
%}
uses "EngineEvents";
uses "Machine";

event EGo {};

class CFlow : CMachine {
name "Flow";
thumbnail "Thumbnails\\Flow.tbn";

properties:
  1 INDEX m_i = 0,

components:

functions:
  INDEX Twice(INDEX i) {
    for (INDEX j = 0; j < 2; j++) { i += i; }
    if (i > 100) { return 100; }
    return i;
  }
  void Nothing(void) { return; }

procedures:
  Main(EVoid) : CMachine::Main {
    do {
      autowait(1);
    } while (m_i < 3);
    if (m_i == 0) {
      waitevent() EGo;
    } else {
      autocall Sub() EReturn er;
    }
    while (m_i > 0) {
      while (m_i > 1) {
        waitevent(2) EGo eGo;
      }
    }
    jump CMachine::Idle();
  }

  Sub() : CMachine::Idle {
    if (m_i == 1) {
      jump Main();
    } else if (m_i == 2) {
      autowait(0.5f);
    }
    return;
  }
};

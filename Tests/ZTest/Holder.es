302
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
%}

// A targetable entity that holds another and counts its starts; asked to, it leaves the world
// when it starts without a target, or fails its start with an error as a file that does not
// load would.
class CZHolder : CRationalEntity {
name "ZHolder";
thumbnail "";
features "IsTargetable";

properties:
  1 CEntityPointer m_penTarget "Target" 'T',
  2 INDEX m_ctStarts "Starts" = 0,
  3 BOOL m_bDestroyWithoutTarget "Destroy without target" = FALSE,
  4 BOOL m_bFailStart "Fail start" = FALSE,

components:

functions:

procedures:
  Main() {
    m_ctStarts++;
    if (m_bFailStart) {
      ThrowF_t("Holder cannot start");
    }
    if (m_bDestroyWithoutTarget && m_penTarget == NULL) {
      Destroy();
    }
    wait() {
      on (EBegin) : { resume; }
    }
  }
};

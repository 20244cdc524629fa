302
%{
#include <Engine/Entities/Entity.h>
%}

// A targetable entity that holds another and counts its starts.
class CZHolder : CRationalEntity {
name "ZHolder";
thumbnail "";
features "IsTargetable";

properties:
  1 CEntityPointer m_penTarget "Target" 'T',
  2 INDEX m_ctStarts "Starts" = 0,

components:

functions:

procedures:
  Main() {
    m_ctStarts++;
    wait() {
      on (EBegin) : { resume; }
    }
  }
};

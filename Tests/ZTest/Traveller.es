316
%{
#include <Engine/Entities/Entity.h>
%}

// A model that goes along when the game changes levels: it marks itself to cross levels at
// its start, and keeps a value that tests change to see that the same state arrives.
class CZTraveller : CRationalEntity {
name "ZTraveller";
thumbnail "";

properties:
  1 INDEX m_iValue "Value" = 0,
  2 BOOL m_bCrosses "Crosses levels" = TRUE,

components:

functions:

procedures:
  Main() {
    InitAsModel();
    if (m_bCrosses) {
      en_ulFlags |= 0x8000;
    }
    wait() {
      on (EBegin) : { resume; }
    }
  }
};

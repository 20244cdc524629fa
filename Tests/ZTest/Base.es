303
%{
#include <Engine/Entities/Entity.h>
%}

// A base class whose Main jumps to a procedure that derived classes override.
class CZBase : CRationalEntity {
name "ZBase";
thumbnail "";

properties:
  1 CTString m_strLog "Log" = "",
  2 INDEX m_iBaseValue "Value" = 1,

components:

functions:

procedures:
  Main() {
    m_strLog += "base main;";
    jump Greet();
  }

  Greet() {
    m_strLog += "base greet;";
    wait() {
      on (EBegin) : { resume; }
    }
  }
};

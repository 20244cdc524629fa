304
%{
#include <Engine/Entities/Entity.h>
%}
uses "ZTest/Base";

// Derived without a Main of its own; a property of the base's display name; Greet overridden
// twice in one table, Greet2 overriding the override.
class CZDerived : CZBase {
name "ZDerived";
thumbnail "";

properties:
  1 INDEX m_iDerivedValue "value" = 2,

components:

functions:

procedures:
  Greet() : CZBase::Greet {
    m_strLog += "derived greet;";
    wait() {
      on (EBegin) : { resume; }
    }
  }

  Greet2() : CZDerived::Greet {
    m_strLog += "derived greet2;";
    wait() {
      on (EBegin) : { resume; }
    }
  }
};

309
%{
#include <Engine/Entities/Entity.h>
%}

// A field brush: a volume that touches what enters it, neither drawn nor zoning.
class CZField : CEntity {
name "ZField";
thumbnail "";

properties:

components:

functions:

procedures:
  Main() {
    InitAsFieldBrush();
    return;
  }
};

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
  // The renderer's settings of the field; the engine only hands them to the brush.
  CFieldSettings *GetFieldSettings(void)
  {
    static ULONG ulSettings = 0;
    return (CFieldSettings *)&ulSettings;
  }

procedures:
  Main() {
    InitAsFieldBrush();
    return;
  }
};

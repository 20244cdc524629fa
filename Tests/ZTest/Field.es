309
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/FieldSettings.h>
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
    static CFieldSettings fsSettings;
    return &fsSettings;
  }

procedures:
  Main() {
    InitAsFieldBrush();
    return;
  }
};

340
%{
#include <Engine/Entities/Entity.h>
%}
uses "ZTest/Holder";

// A named holder for the editor's overlays: its name is shown over its model, and arrows run
// to the holder's target and to its own targets, except the one without a display name.
class CZMarker : CZHolder {
name "ZMarker";
thumbnail "";
features "HasName";

properties:
  1 CTString m_strName "Name" = "",
  2 CEntityPointer m_penNext "Next" COLOR(0x00FF00FF),
  3 CEntityPointer m_penUnnamed,

components:

functions:

procedures:
};

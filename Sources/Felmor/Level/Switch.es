209
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/Level/ModelHolder2";

// A model holder that players use. So far what the player reads: the text shown while it is
// aimed at, and whether it may be used now.
class CSwitch : CModelHolder2 {
name "Switch";
thumbnail "Thumbnails\\Switch.tbn";

properties:
  19 CTString m_strMessage "Message" = "",   // 0xD113
  22 BOOL m_bUseable = FALSE,                // 0xD116

components:

functions:

procedures:
};

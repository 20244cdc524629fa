226
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// Gives a player a computer message. So far the properties the player reads; it takes its
// events and does nothing else.
class CMessageHolder : CRationalEntity {
name "MessageHolder";
thumbnail "Thumbnails\\MessageHolder.tbn";
features "HasName", "HasDescription", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "MessageHolder",   // 0xE201
  3 CTString m_strDescription = "",                     // 0xE203
  2 CTFileName m_fnmMessage "Message" = "",             // 0xE202
  4 FLOAT m_fDistance "Distance" = 2.0f,                // 0xE204
  5 BOOL m_bActive "Active" = TRUE,                     // 0xE205
  6 CEntityPointer m_penNext "Next",                    // 0xE206

components:

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};

320
%{
#include <Engine/Entities/Entity.h>
%}

uses "ZTest/Block";

// The zoning form of the block: its sectors are rooms that the renderer floods through their
// portals, and their fog, haze and mirrors answer from the same properties.
class CZHall : CZBlock {
name "ZHall";
thumbnail "";

properties:

components:

functions:

procedures:
  Main() {
    SetFlags(GetFlags() | ENF_ZONING);
    InitAsBrush();
    return;
  }
};

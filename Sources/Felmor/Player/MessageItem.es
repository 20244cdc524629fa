807
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";

// The computer message a parchment gives.
event EMessageItem {   // 0x3270000
  CTFileName fnmMessage,
};

// A parchment with a computer message. So far its class; it takes its events and does nothing else.
class CMessageItem : CItem {
name "MessageItem";
thumbnail "Thumbnails\\MessageItem.tbn";

properties:

components:

functions:

procedures:
  Main() {
    return;
  }
};

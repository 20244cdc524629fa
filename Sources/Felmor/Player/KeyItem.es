805
%{
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>

#include <Felmor/Player/PlayerGlobals.h>
%}

uses "Felmor/Player/Item";

enum KeyItemType {
  0 KIT_BOOKOFWISDOM "Book of wisdom",
  1 KIT_CROSSWOODEN "Wooden cross",
  2 KIT_CROSSMETAL "Silver cross",
  3 KIT_CROSSGOLD "Gold cross",
  4 KIT_JAGUARGOLDDUMMY "Gold jaguar",
  5 KIT_HAWKWINGS01DUMMY "Hawk wings - part 1",
  6 KIT_HAWKWINGS02DUMMY "Hawk wings - part 2",
  7 KIT_HOLYGRAIL "Holy grail",
  8 KIT_TABLESDUMMY "Tablet of wisdom",
  9 KIT_WINGEDLION "Winged lion",
  10 KIT_ELEPHANTGOLD "Gold elephant",
  11 KIT_STATUEHEAD01 "Zelkorly scary ceremonial mask",
  12 KIT_STATUEHEAD02 "Hilariously happy ceremonial mask",
  13 KIT_STATUEHEAD03 "Ix Chel mask",
  14 KIT_KINGSTATUE "Statue of King Tilmun",
  15 KIT_CRYSTALSKULL "Crystal Skull",
};

// The key a player is given.
event EKey {   // 0x3250000
  enum KeyItemType kitType,
};

%{
// The display name of a key, translated; "unknown item" for any other value.
const char *GetKeyName(INDEX iKey)
{
  const char *strName = KeyItemType_enum.NameForValue(iKey);
  if (iKey < 0 || iKey > 15 || strName == NULL || strName[0] == 0) {
    return TRANS("unknown item");
  }
  return Translate(strName, 0);
}
%}

// A key to pick up. So far its type and its name; it takes its events and does nothing else.
class CKeyItem : CItem {
name "KeyItem";
thumbnail "Thumbnails\\KeyItem.tbn";

properties:
  1 enum KeyItemType m_kitType "Type" = KIT_BOOKOFWISDOM,   // 0x32501

components:

functions:

procedures:
  Main() {
    return;
  }
};

#pragma once
// The static descriptions an entity class gives of itself, besides its handlers: property
// descriptors (type, id, offset in the entity, display name), enum descriptors of enum and
// flag properties, and component descriptors (resources the class uses). They live in the
// library that defines the class, written by Morphel's tables; the engine only reads them,
// except for the components' data pointers.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>

// What generated tables and class code expect of the engine's headers.
#ifndef DECL_DLL
#define DECL_DLL ENGINE_API
#endif
#define DEBUGSTRING(str) ""                       // handler names are not kept
#ifndef NDEBUG
#define ASSERTMSG(expr, msg) assert((expr) && (msg))
#else
#define ASSERTMSG(expr, msg) ((void)0)
#endif

// Member types of the property types that are plain numbers. COLOR is the graphics' own
// 0xRRGGBBAA word, repeated here so that entity headers need no graphics header.
typedef ULONG COLOR;
typedef FLOAT RANGE;                              // a distance
typedef INDEX ANIMATION;                          // an index into an animation list
typedef INDEX ILLUMINATIONTYPE;                   // an index into the world's illumination types

// A translatable string and a file name that is no dependency of the world: strings to the
// engine, told apart by the property types that stream them.
class ENGINE_API CTStringTrans : public CTString {
public:
  CTStringTrans(void) {}
  CTStringTrans(const char *str) : CTString(str) {}
  CTStringTrans(const CTString &str) : CTString(str) {}
};
class ENGINE_API CTFileNameNoDep : public CTString {
public:
  CTFileNameNoDep(void) {}
  CTFileNameNoDep(const char *str) : CTString(str) {}
  CTFileNameNoDep(const CTString &str) : CTString(str) {}
};

class ENGINE_API CEntityPropertyEnumValue {
public:
  INDEX epev_iValue;                              // the value
  const char *epev_strName;                       // its display name
};

class ENGINE_API CEntityPropertyEnumType {
public:
  CEntityPropertyEnumValue *epet_aepevValues;     // the values in declaration order
  INDEX epet_ctValues;                            // their count

  const char *NameForValue(INDEX iValue);         // first value's name; "" when none
};

// Enum descriptors as Morphel writes them: EP_ENUMBEG(DamageType) ... EP_ENUMEND(DamageType).
#define EP_ENUMBEG(name) static CEntityPropertyEnumValue name##_values[] = {
#define EP_ENUMVALUE(value, name) {value, name}
#define EP_ENUMEND(name)                                                                     \
  }                                                                                          \
  ;                                                                                          \
  CEntityPropertyEnumType name##_enum = {name##_values, (INDEX)ARRAYCOUNT(name##_values)}

class ENGINE_API CEntityProperty {
public:
  enum PropertyType {
    EPT_ENUM = 1, EPT_BOOL = 2, EPT_FLOAT = 3, EPT_COLOR = 4, EPT_STRING = 5, EPT_RANGE = 6,
    EPT_ENTITYPTR = 7, EPT_FILENAME = 8, EPT_INDEX = 9, EPT_ANIMATION = 10,
    EPT_ILLUMINATIONTYPE = 11, EPT_FLOATAABBOX3D = 12, EPT_ANGLE = 13, EPT_FLOAT3D = 14,
    EPT_ANGLE3D = 15, EPT_FLOATplane3D = 16, EPT_MODELOBJECT = 17, EPT_PLACEMENT3D = 18,
    EPT_ANIMOBJECT = 19, EPT_FILENAMENODEP = 20, EPT_SOUNDOBJECT = 21, EPT_STRINGTRANS = 22,
    EPT_FLOATQUAT3D = 23, EPT_FLOATMATRIX3D = 24, EPT_FLAGS = 25, EPT_MODELINSTANCE = 26,
  };

  PropertyType ep_eptType;                        // 32 bits
  CEntityPropertyEnumType *ep_pepetEnumType;      // of EPT_ENUM and EPT_FLAGS, else NULL
  ULONG ep_ulID;                                  // (class id << 8) + number in the source
  SLONG ep_slOffset;                              // of the member in the entity object
  const char *ep_strName;                         // display name; "" for none
  ULONG ep_ulFlags;                               // property flags
  char ep_chShortcut;                             // shortcut letter, 0 for none
  COLOR ep_colColor;                              // colour of the property

  // Generated tables give the flags last, after the display values.
  CEntityProperty(PropertyType eptType, CEntityPropertyEnumType *pepetEnumType, ULONG ulID,
                  SLONG slOffset, const char *strName, char chShortcut, COLOR colColor,
                  ULONG ulFlags)
    : ep_eptType(eptType), ep_pepetEnumType(pepetEnumType), ep_ulID(ulID), ep_slOffset(slOffset),
      ep_strName(strName), ep_ulFlags(ulFlags), ep_chShortcut(chShortcut), ep_colColor(colColor) {}
  CEntityProperty(void)                           // the one row of a class without properties
    : ep_eptType(EPT_ENUM), ep_pepetEnumType(NULL), ep_ulID(0), ep_slOffset(0), ep_strName(""),
      ep_ulFlags(0), ep_chShortcut(0), ep_colColor(0) {}
};

enum EntityComponentType {
  ECT_TEXTURE = 1,                                // a CTextureData from the texture stock
  ECT_MODEL = 2,                                  // a CModelData from the model stock
  ECT_CLASS = 3,                                  // a CEntityClass from the entity-class stock
  ECT_SOUND = 4,                                  // a CSoundData from the sound stock
};

class ENGINE_API CEntityComponent {
public:
  EntityComponentType ec_ectType;                 // 32 bits
  SLONG ec_slID;                                  // (class id << 8) + number in the source
  CTFileName ec_fnmComponent;                     // the resource's file name
  void *ec_pvData;                                // the obtained resource holding one use, or NULL

  // Generated tables mark the name with "EFNM"; the name kept is what follows it.
  CEntityComponent(EntityComponentType ectType, SLONG slID, const char *strEFNMComponent);
  CEntityComponent(void);                         // the one row of a class without components

  void Obtain_t(void);                            // from the stock of its type, when not held
  void ObtainWithCheck(void);                     // Obtain_t; a failure is fatal
  void Release(void);                             // back to the stock; NULL
  void AddToCRCTable(void);                       // the held resource's file joins the CRC table
};

// TRUE while resources are obtained on purpose, so that a late first use can be reported.
ENGINE_API extern BOOL _precache_bNowPrecaching;

// Precaching for the scope's lifetime; the previous state comes back on every exit.
class CPrecachingScope {
public:
  CPrecachingScope(void) : ps_bOld(_precache_bNowPrecaching) { _precache_bNowPrecaching = TRUE; }
  ~CPrecachingScope(void) { _precache_bNowPrecaching = ps_bOld; }
private:
  BOOL ps_bOld;
};

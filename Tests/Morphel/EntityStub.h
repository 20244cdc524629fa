#pragma once
// Just enough of the engine's entity interface for the C++ that Morphel generates to compile:
// every name the generated text uses, declared with the shape the engine gives it. Sources under
// test include it from their first C++ block; the engine's events come from a generated source.

#include <cstddef>
#include <cstdint>
#include <vector>

#define DECL_DLL
// Works on real arrays only, since a pointer argument would divide the pointer's size instead. A
// generated handler table may have no entries at all; that relies on the compiler accepting
// zero-length arrays, and the count is then 0.
#define ARRAYCOUNT(array) (sizeof(array) / sizeof((array)[0]))
// Generated classes have virtual functions, so they are not standard-layout and compilers may warn
// about offsetof here. The cast gives the SLONG that a property's offset field takes.
#define _offsetof(cls, member) ((int32_t)offsetof(cls, member))
#define DEBUGSTRING(str) (str)
// The expression is still evaluated, so its side effects stay and its variables count as used, but
// a false result stops nothing.
#define ASSERT(expr) ((void)(expr))
#define ASSERTMSG(expr, msg) ((void)(expr))
#define THINKTIME_NEVER (-1.0f)

// INDEX, SLONG, BOOL, ANIMATION and ILLUMINATIONTYPE are one and the same type, and so are FLOAT,
// RANGE and ANGLE. One ClearToDefault overload therefore serves each group, and a second one for
// BOOL would be a redefinition.
typedef int32_t INDEX;
typedef int32_t SLONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef float FLOAT;
typedef uint32_t COLOR;
typedef float RANGE;
typedef float ANGLE;
typedef int32_t ANIMATION;
typedef int32_t ILLUMINATIONTYPE;
#define TRUE 1
#define FALSE 0
#define C_RED 0xFF000000UL

class CEntity;
class CWorld;
class CDLLEntityClass;

struct CTString {
  // Keeps the pointer and copies no characters, so the text must outlive the object; string
  // literals do.
  CTString(const char *str = "") : str_String(str) {}
  const char *str_String;
};
struct CTStringTrans : CTString { using CTString::CTString; };
struct CTFileName : CTString { using CTString::CTString; };
struct CTFileNameNoDep : CTString { using CTString::CTString; };

struct FLOAT3D {
  FLOAT3D(float x = 0, float y = 0, float z = 0) : v{x, y, z} {}
  float v[3];
};
typedef FLOAT3D ANGLE3D;
struct FLOATplane3D {
  FLOATplane3D(const FLOAT3D &v = FLOAT3D(), float f = 0) : vNormal(v), fDistance(f) {}
  FLOAT3D vNormal;
  float fDistance;
};
struct FLOATaabbox3D {
  FLOATaabbox3D(const FLOAT3D &v = FLOAT3D()) : vMin(v), vMax(v) {}
  FLOAT3D vMin, vMax;
};
struct FLOATmatrix3D {
  // Puts f in all nine cells: 0 gives the zero matrix, but 1 gives all ones and not the identity.
  FLOATmatrix3D(float f = 0) : m{f, f, f, f, f, f, f, f, f} {}
  float m[9];
};
struct FLOATquat3D {
  FLOATquat3D(float w = 1, float x = 0, float y = 0, float z = 0) : q{w, x, y, z} {}
  float q[4];
};
struct CPlacement3D {
  CPlacement3D(const FLOAT3D &v = FLOAT3D(), const ANGLE3D &a = ANGLE3D()) : vPos(v), aRot(a) {}
  FLOAT3D vPos;
  ANGLE3D aRot;
};

// Converts to and from a raw pointer, and neither counts references nor deletes the entity.
struct CEntityPointer {
  CEntityPointer(CEntity *pen = NULL) : ep_pen(pen) {}
  CEntityPointer &operator=(CEntity *pen) { ep_pen = pen; return *this; }
  operator CEntity *() const { return ep_pen; }
  CEntity *ep_pen;
};

struct CTextureObject { void SetData(void *) {} };
struct CModelObject { void SetData(void *) {} CTextureObject mo_toTexture; };
struct CModelInstance { void Clear(void) {} };
struct CAnimObject { void SetData(void *) {} };
struct CSoundObject { void SetOwner(CEntity *) {} void Stop_internal(void) {} };

inline void ClearToDefault(INDEX &i) { i = 0; }
inline void ClearToDefault(FLOAT &f) { f = 0; }
inline void ClearToDefault(CEntityPointer &pen) { pen = NULL; }
// A cleared vector points up the second axis, unlike a default-constructed one, which is all
// zeros. The plane overload sets the same normal for that reason.
inline void ClearToDefault(FLOAT3D &v) { v = FLOAT3D(0, 1, 0); }
inline void ClearToDefault(FLOATplane3D &pl) { pl = FLOATplane3D(); pl.vNormal = FLOAT3D(0, 1, 0); }
inline void ClearToDefault(CTString &str) { str = ""; }

class CEntityEvent {
public:
  CEntityEvent(SLONG slEvent) : ee_slEvent(slEvent) {}
  virtual ~CEntityEvent(void) {}
  // Returns a new object that the caller must delete. Generated events override this, because the
  // base version would copy only the CEntityEvent part.
  virtual CEntityEvent *MakeCopy(void) { return new CEntityEvent(*this); }
  SLONG ee_slEvent;
};

struct CEntityPropertyEnumValue {
  INDEX epev_iValue;
  const char *epev_strName;
};
struct CEntityPropertyEnumType {
  CEntityPropertyEnumValue *epet_aepevValues;
  INDEX epet_ctValues;
};
// Opens an array that EP_ENUMEND must close; the EP_ENUMVALUE rows go between them, each followed
// by a comma. The closing macro counts the rows itself.
#define EP_ENUMBEG(name) CEntityPropertyEnumValue name##_values[] = {
#define EP_ENUMVALUE(value, str) {value, str}
#define EP_ENUMEND(name) }; CEntityPropertyEnumType name##_enum = {name##_values, ARRAYCOUNT(name##_values)}

class CEntityProperty {
public:
  enum PropertyType {
    EPT_ENUM = 1, EPT_BOOL, EPT_FLOAT, EPT_COLOR, EPT_STRING, EPT_RANGE, EPT_ENTITYPTR,
    EPT_FILENAME, EPT_INDEX, EPT_ANIMATION, EPT_ILLUMINATIONTYPE, EPT_FLOATAABBOX3D, EPT_ANGLE,
    EPT_FLOAT3D, EPT_ANGLE3D, EPT_FLOATplane3D, EPT_MODELOBJECT, EPT_PLACEMENT3D, EPT_ANIMOBJECT,
    EPT_FILENAMENODEP, EPT_SOUNDOBJECT, EPT_STRINGTRANS, EPT_FLOATQUAT3D, EPT_FLOATMATRIX3D,
    EPT_FLAGS, EPT_MODELINSTANCE,
  };
  CEntityProperty(PropertyType ept, CEntityPropertyEnumType *pepet, ULONG ulID, SLONG slOffset,
                  const char *strName, char chShortcut, COLOR colColor, ULONG ulFlags)
    : ep_eptType(ept), ep_pepetEnumType(pepet), ep_ulID(ulID), ep_slOffset(slOffset),
      ep_strName(strName), ep_ulFlags(ulFlags), ep_chShortcut(chShortcut), ep_colColor(colColor) {}
  // Lets an empty property list hold one placeholder entry, as the array needs an element.
  CEntityProperty(void) {}
  PropertyType ep_eptType = EPT_ENUM;
  CEntityPropertyEnumType *ep_pepetEnumType = NULL;
  ULONG ep_ulID = 0;
  SLONG ep_slOffset = 0;
  const char *ep_strName = "";
  ULONG ep_ulFlags = 0;
  char ep_chShortcut = 0;
  COLOR ep_colColor = 0;
};

enum EntityComponentType { ECT_TEXTURE = 1, ECT_MODEL = 2, ECT_CLASS = 3, ECT_SOUND = 4 };
class CEntityComponent {
public:
  CEntityComponent(EntityComponentType ect, SLONG slID, const char *strFile)
    : ec_ectType(ect), ec_slID(slID), ec_strFile(strFile) {}
  CEntityComponent(void) {}
  EntityComponentType ec_ectType = ECT_TEXTURE;
  SLONG ec_slID = 0;
  const char *ec_strFile = "";
};

class CEntity {
public:
  // A handler defined in a derived class needs an explicit cast to this type before it can go in a
  // handler table.
  typedef BOOL (CEntity::*pEventHandler)(const CEntityEvent &);
  virtual ~CEntity(void) {}
  virtual void SetDefaultProperties(void) {}
  virtual BOOL IsTargetable(void) const { return FALSE; }
  virtual BOOL IsImportant(void) const { return FALSE; }
  // The string is static because a reference to it is returned and must stay valid after the call.
  virtual const CTString &GetName(void) const { static CTString str; return str; }
  virtual const CTString &GetDescription(void) const { static CTString str; return str; }
  virtual CEntity *GetTarget(void) const { return NULL; }
  virtual CEntity *GetPredictionPair(void) { return NULL; }
  virtual void SetPredictionPair(CEntity *) {}
};

// The state machine's calls; the run-time test gives them bodies (StateMachineRuntime.cpp).
class CRationalEntity : public CEntity {
public:
  BOOL Jump(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &ee);
  BOOL Call(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &ee);
  BOOL Return(SLONG slThisState, const CEntityEvent &ee);
  void SetTimerAt(FLOAT tmAbsolute);
  void SetTimerAfter(FLOAT tmDelay);
  void UnsetTimer(void);

  void Initialize(CDLLEntityClass *pdecClass, const CEntityEvent &ee);  // enters Main
  BOOL HandleEvent(const CEntityEvent &ee);   // offers the event to the stack, top first
  void UnwindStack(SLONG slThisState);

  CDLLEntityClass *en_pdecClass = NULL;
  std::vector<SLONG> en_stslStateStack;       // bottom first
  FLOAT en_timeTimer = THINKTIME_NEVER;
};

struct CEventHandlerEntry {
  SLONG ehe_slState;
  SLONG ehe_slBaseState;
  CEntity::pEventHandler ehe_pEventHandler;
  const char *ehe_strName;
};

// Must stay an aggregate with its fields in this order, as ENTITY_CLASSDEFINITION fills it by
// position. Swapping two hooks of the same type would still compile and call the wrong one.
class CDLLEntityClass {
public:
  CEntityProperty *dec_aepProperties;
  INDEX dec_ctProperties;
  CEventHandlerEntry *dec_aeheHandlers;
  INDEX dec_ctHandlers;
  CEntityComponent *dec_aecComponents;
  INDEX dec_ctComponents;
  const char *dec_strName;
  const char *dec_strThumbnail;
  INDEX dec_iID;
  CDLLEntityClass *dec_pdecBase;
  CEntity *(*dec_New)(void);
  void (*dec_OnInitClass)(void);
  void (*dec_OnEndClass)(void);
  void (*dec_OnPrecache)(CDLLEntityClass *pdec, INDEX iUser);
  void (*dec_OnWorldInit)(CWorld *pwo);
  void (*dec_OnWorldTick)(CWorld *pwo);
  void (*dec_OnWorldRender)(CWorld *pwo);
  void (*dec_OnWorldEnd)(CWorld *pwo);
};
extern "C" CDLLEntityClass CEntity_DLLClass;
extern "C" CDLLEntityClass CRationalEntity_DLLClass;

// The pasted count names are themselves macros, expanded after pasting, so the tables and their
// count defines must come before this line. The base class's record must be declared by then too.
#define ENTITY_CLASSDEFINITION(cls, base, strName, strThumbnail, iID)                         \
  extern "C" CDLLEntityClass cls##_DLLClass;                                                   \
  CDLLEntityClass cls##_DLLClass = {                                                           \
    cls##_properties, (INDEX)cls##_propertiesct, cls##_handlers, (INDEX)cls##_handlersct,     \
    cls##_components, (INDEX)cls##_componentsct, strName, strThumbnail, iID,                  \
    &base##_DLLClass, cls##_New, cls##_OnInitClass, cls##_OnEndClass, cls##_OnPrecache,       \
    cls##_OnWorldInit, cls##_OnWorldTick, cls##_OnWorldRender, cls##_OnWorldEnd}
#define DECLARE_CTFILENAME(name, str) static CTFileName name(str)

// Rule actions of the declarations: the file's class id and includes, verbatim C++ blocks,
// enums, events, the class header with its features, properties, components, member functions
// and the class record that closes the tables.

#include "Actions.h"

#include <cstdlib>
#include <cstring>

// The state of the source being translated, as it is before its first line (ResetDeclarations).
INDEX _iCurrentClassID;
INDEX _iNextFreeID;
// Without this flag every id taken past the limit would report the same error again.
static BOOL _bIDsExhausted;            // reported once
const char *_strCurrentClass;
const char *_strCurrentBase;
const char *_strCurrentThumbnail;
BOOL _bClassIsExported;

// Remembered from the opening action because the closing one gets no arguments but still has to
// print the name.
static const char *_strCurrentEnum;
static const char *_strCurrentEvent;
// Arrives with the class header but is printed only in the class record, so it is kept until
// OnClassEnd.
static const char *_strCurrentDescription;

// OnFeature sets these flags. The prediction flag is read when the property list ends, the others
// when the class ends. Features that only add a method have no flag.
static BOOL _bFeature_AbstractBaseClass;
static BOOL _bFeature_CanBePredictable;
static BOOL _bFeature_ImplementsOnInitClass;
static BOOL _bFeature_ImplementsOnEndClass;
static BOOL _bFeature_ImplementsOnPrecache;
static BOOL _bFeature_ImplementsOnWorldInit;
static BOOL _bFeature_ImplementsOnWorldEnd;
static BOOL _bFeature_ImplementsOnWorldTick;
static BOOL _bFeature_ImplementsOnWorldRender;

const char *_strCurrentPropertyID;
const char *_strCurrentPropertyIdentifier;
const char *_strCurrentPropertyFlags;
static const char *_strCurrentPropertyPropertyType;
static const char *_strCurrentPropertyEnumType;
static const char *_strCurrentPropertyDataType;
static const char *_strCurrentPropertyName;
static const char *_strCurrentPropertyShortcut;
static const char *_strCurrentPropertyColor;
// NULL means that no assignment is written for the property. The text may hold several statements
// on several lines.
static const char *_strCurrentPropertyDefaultCode;
const char *_strCurrentComponentID;
const char *_strCurrentComponentIdentifier;
const char *_strCurrentComponentFileName;
const char *_strCurrentComponentType;

// Empty strings rather than NULL are used for the text parts, as they go straight into %s
// conversions. The default code is the exception, because OnProperty tests it for NULL.
void ResetDeclarations(void)
{
  _iCurrentClassID = 0;
  _iNextFreeID = 0;
  _bIDsExhausted = FALSE;
  _strCurrentClass = "";
  _strCurrentBase = "";
  _strCurrentThumbnail = "";
  _bClassIsExported = FALSE;
  _strCurrentEnum = "";
  _strCurrentEvent = "";
  _strCurrentDescription = "";
  // Clears every feature flag and prints nothing, so it can serve as part of the reset as well as
  // at the start of a feature list.
  OnFeaturesBegin();
  _strCurrentPropertyID = "";
  _strCurrentPropertyIdentifier = "";
  // Printed as the last argument of a table entry, so a property without flags still needs a valid
  // number here.
  _strCurrentPropertyFlags = "0";
  _strCurrentPropertyPropertyType = "";
  _strCurrentPropertyEnumType = "";
  _strCurrentPropertyDataType = "";
  _strCurrentPropertyName = "";
  _strCurrentPropertyShortcut = "";
  _strCurrentPropertyColor = "";
  _strCurrentPropertyDefaultCode = NULL;
  _strCurrentComponentID = "";
  _strCurrentComponentIdentifier = "";
  _strCurrentComponentFileName = "";
  _strCurrentComponentType = "";
}

/*----------------------------------------------------------------- file structure */

// Event codes, state ids and internal handler ids of a class share the 65536 values below its
// class id; one more would collide with the ids of the next class.
INDEX TakeNextFreeID(void)
{
  // For class id 5 the first id is 0x00050000 and the last one 0x0005ffff. The shift is done
  // unsigned so that a large class id cannot overflow a signed value.
  uint32_t ulFirst = (uint32_t)_iCurrentClassID << 16;
  // The difference is the count of ids already taken. After 65536 of them the counter for class 5
  // is 0x00060000, the difference is 0x10000 and the error is raised. Translation goes on and ids
  // are still returned, so that further errors can be found.
  if ((uint32_t)_iNextFreeID - ulFirst >= 0x10000 && !_bIDsExhausted) {
    yyerror("Too many events, states and handlers: a class has only 65536 ids");
    _bIDsExhausted = TRUE;
  }
  INDEX iID = _iNextFreeID;
  // The addition is unsigned because the last id of class 32767 is 0x7fffffff, and adding one to
  // that as a signed 32-bit value would overflow.
  _iNextFreeID = (INDEX)((uint32_t)_iNextFreeID + 1);
  return iID;
}

// Has to come before any event, state, property or component, since their ids are built from the
// class id. It also opens the include guard that OnEndOfFile closes.
void OnClassID(const SType &id)
{
  // Only the leading decimal digits count, so a hexadecimal id reads as 0.
  long iID = strtol(id.strString, NULL, 10);
  // The limit keeps the id positive after the shift by 16: 32767 gives 0x7fff0000, while 32768
  // would reach the sign bit. The error does not stop the action, which still sets both ids and
  // prints the guard.
  if (iID >= 0x8000) {
    yyerror("Maximum allowed id for entity source file is 32767");
  }
  _iCurrentClassID = (INDEX)iID;
  // Starts the counter at the first id of this class, so id 5 begins at 0x00050000.
  _iNextFreeID = (INDEX)((uint32_t)iID << 16);
  fprintf(_fDeclaration, "#ifndef _%s_INCLUDED\n", _strFileNameBaseIdentifier);
  fprintf(_fDeclaration, "#define _%s_INCLUDED 1\n", _strFileNameBaseIdentifier);
}

void OnGlobalCppBlock(const SType &block)
{
  // An empty block leaves no stray blank line in the implementation.
  if (block.strString[0] != 0) {
    fprintf(_fImplementation, "%s\n", block.strString);
  }
}

void OnUses(const SType &str)
{
  // The source writes the name in quotes and without an extension, so "Dir/Name" becomes #include
  // <Dir/Name.h>. It goes into the declaration file, which makes the used types known to
  // everything that includes it.
  fprintf(_fDeclaration, "#include <%s.h>\n", Unquote(str.strString));
}

void OnAfterUses(void)
{
  // The declarations have to come first, because the tables refer to the class, its members and
  // its enums.
  fprintf(_fImplementation, "#include <%s.h>\n", _strFileNameBase);
  fprintf(_fImplementation, "#include <%s_tables.h>\n", _strFileNameBase);
}

void OnEndOfFile(void)
{
  // Has to be the last text in the declaration file, as anything after it would fall outside the
  // include guard.
  fprintf(_fDeclaration, "#endif // _%s_INCLUDED\n", _strFileNameBaseIdentifier);
}

/*----------------------------------------------------------------- enums and events */

void OnEnumBegin(const SType &name)
{
  _strCurrentEnum = name.strString;
  // The enum is written twice in parallel: the table pairs each value name with its display text,
  // and the declaration gives it a number. Both stay open until OnEnumEnd.
  fprintf(_fTables, "EP_ENUMBEG(%s)\n", _strCurrentEnum);
  // Property entries take the address of this object as their enum type, in the form &Name_enum
  // built by SetPropertyType.
  fprintf(_fDeclaration, "extern DECL_DLL CEntityPropertyEnumType %s_enum;\n", _strCurrentEnum);
  // a fixed underlying type: a stored value outside the listed ones, read from a world file,
  // is still a value of the type
  fprintf(_fDeclaration, "enum %s : INDEX {\n", _strCurrentEnum);
}

void OnEnumValue(const SType &num, const SType &name, const SType &str)
{
  // The number goes only to the declaration. The table uses the name, so the compiler fills in the
  // value and the two cannot differ.
  fprintf(_fTables, "  EP_ENUMVALUE(%s, %s),\n", name.strString, str.strString);
  fprintf(_fDeclaration, "  %s = %s,\n", name.strString, num.strString);
}

void OnEnumEnd(void)
{
  fprintf(_fTables, "EP_ENUMEND(%s);\n\n", _strCurrentEnum);
  fprintf(_fDeclaration, "};\n");
  // Event constructors call ClearToDefault on each field, so an enum needs this overload to be
  // usable as one. The default is 0 even if the enum lists no value 0.
  fprintf(_fDeclaration, "DECL_DLL inline void ClearToDefault(%s &e) { e = (%s)0; } ;\n",
          _strCurrentEnum, _strCurrentEnum);
}

void OnEventBegin(const SType &name)
{
  const char *strEvent = name.strString;
  _strCurrentEvent = strEvent;
  // Codes are given in order of appearance, from the same counter as the states and handlers.
  // Adding an event ahead of others therefore changes the codes of those that follow.
  INDEX iID = TakeNextFreeID();
  fprintf(_fDeclaration, "#define EVENTCODE_%s 0x%08x\n", strEvent, iID);
  fprintf(_fDeclaration, "class DECL_DLL %s : public CEntityEvent {\npublic:\n", strEvent);
  fprintf(_fDeclaration, "%s();\n", strEvent);
  fprintf(_fDeclaration, "CEntityEvent *MakeCopy(void);\n");
  // The copy function is printed before the constructor because the constructor's body stays open
  // for the members that follow.
  fprintf(_fImplementation,
          "CEntityEvent *%s::MakeCopy(void) { CEntityEvent *peeCopy = new %s(*this); return peeCopy;}\n",
          strEvent, strEvent);
  // Opens the constructor without closing it. OnEventMember adds a line for each field and
  // OnEventEnd writes the closing brace.
  fprintf(_fImplementation, "%s::%s() : CEntityEvent(EVENTCODE_%s) {;\n", strEvent, strEvent, strEvent);
}

// The event's constructor clears every field to its default.
void OnEventMember(const SType &type, const SType &name)
{
  // The field is declared in the class that OnEventBegin left open, while its clearing goes into
  // the open constructor. Its type needs a ClearToDefault overload that is visible there.
  fprintf(_fDeclaration, "%s %s;\n", type.strString, name.strString);
  fprintf(_fImplementation, " ClearToDefault(%s);\n", name.strString);
}

void OnEventEnd(void)
{
  fprintf(_fImplementation, "};\n");
  fprintf(_fDeclaration, "};\n");
  // Resets an event by assigning a freshly constructed one, which lets an event be a field of
  // another event.
  fprintf(_fDeclaration, "DECL_DLL inline void ClearToDefault(%s &e) { e = %s(); } ;\n",
          _strCurrentEvent, _strCurrentEvent);
}

/*----------------------------------------------------------------- class */

void OnClassHeader(const SType &keyword, const SType &name, const SType &base,
                   const SType &description, const SType &thumbnail)
{
  _strCurrentClass = name.strString;
  _strCurrentBase = base.strString;
  _strCurrentDescription = description.strString;
  _strCurrentThumbnail = thumbnail.strString;
  // The macro is defined ahead of the property, component and handler tables, so macros used in
  // them can refer to the current class.
  fprintf(_fTables, "#define ENTITYCLASS %s\n\n", _strCurrentClass);
  fprintf(_fDeclaration, "extern \"C\" DECL_DLL CDLLEntityClass %s_DLLClass;\n", _strCurrentClass);
  // Leaves the class body open. Features, properties and functions add their members to it until
  // OnClassEnd closes it.
  fprintf(_fDeclaration, "%s %s : public %s {\npublic:\n", keyword.strString, _strCurrentClass,
          _strCurrentBase);
}

void OnFeaturesBegin(void)
{
  _bFeature_AbstractBaseClass = FALSE;
  _bFeature_CanBePredictable = FALSE;
  _bFeature_ImplementsOnInitClass = FALSE;
  _bFeature_ImplementsOnEndClass = FALSE;
  _bFeature_ImplementsOnPrecache = FALSE;
  _bFeature_ImplementsOnWorldInit = FALSE;
  _bFeature_ImplementsOnWorldEnd = FALSE;
  _bFeature_ImplementsOnWorldTick = FALSE;
  _bFeature_ImplementsOnWorldRender = FALSE;
}

// Compares the name with its quotation marks and by exact case. Both tables are searched to the
// end, because CanBePredictable stands in both: it adds methods and sets a flag.
void OnFeature(const SType &str)
{
  // Features that only add a method to the class body, and those that set a flag.
  static const struct { const char *strName; const char *strCode; } aMethods[] = {
    {"\"IsTargetable\"", "virtual BOOL IsTargetable(void) const { return TRUE; };\n"},
    {"\"IsImportant\"", "virtual BOOL IsImportant(void) const { return TRUE; };\n"},
    {"\"HasName\"", "virtual const CTString &GetName(void) const { return m_strName; };\n"},
    {"\"CanBePredictable\"",
     "virtual CEntity *GetPredictionPair(void) { return m_penPrediction; };\n"
     "virtual void SetPredictionPair(CEntity *penPair) { m_penPrediction = penPair; };\n"},
    {"\"HasDescription\"",
     "virtual const CTString &GetDescription(void) const { return m_strDescription; };\n"},
    {"\"HasTarget\"", "virtual CEntity *GetTarget(void) const { return m_penTarget; };\n"},
  };
  // The entries hold addresses of the flags, so this table can be built once and still act on the
  // current state.
  static const struct { const char *strName; BOOL *pbFlag; } aFlags[] = {
    {"\"AbstractBaseClass\"", &_bFeature_AbstractBaseClass},
    {"\"CanBePredictable\"", &_bFeature_CanBePredictable},
    {"\"ImplementsOnInitClass\"", &_bFeature_ImplementsOnInitClass},
    {"\"ImplementsOnEndClass\"", &_bFeature_ImplementsOnEndClass},
    {"\"ImplementsOnPrecache\"", &_bFeature_ImplementsOnPrecache},
    {"\"ImplementsOnWorldInit\"", &_bFeature_ImplementsOnWorldInit},
    {"\"ImplementsOnWorldEnd\"", &_bFeature_ImplementsOnWorldEnd},
    {"\"ImplementsOnWorldTick\"", &_bFeature_ImplementsOnWorldTick},
    {"\"ImplementsOnWorldRender\"", &_bFeature_ImplementsOnWorldRender},
  };
  BOOL bKnown = FALSE;
  for (const auto &method : aMethods) {
    if (strcmp(str.strString, method.strName) == 0) {
      fprintf(_fDeclaration, "%s", method.strCode);
      bKnown = TRUE;
    }
  }
  for (const auto &flag : aFlags) {
    if (strcmp(str.strString, flag.strName) == 0) {
      *flag.pbFlag = TRUE;
      bKnown = TRUE;
    }
  }
  // Reached only when neither table has the name. The error quotes it as written, and no flag or
  // method results from it.
  if (!bKnown) {
    yyerror(NewFormat("Unknown feature: %s", str.strString));
  }
}

void OnPropertiesBegin(void)
{
  // An exported class needs no DECL_DLL on the single method. Otherwise the method is exported by
  // itself.
  fprintf(_fDeclaration, "  %s virtual void SetDefaultProperties(void);\n",
          _bClassIsExported ? "" : "DECL_DLL");
  // Opens the function body that receives one assignment per property. OnPropertiesEnd closes it,
  // so nothing else may be printed to the implementation in between.
  fprintf(_fImplementation, "void %s::SetDefaultProperties(void) {\n", _strCurrentClass);
  fprintf(_fTables, "CEntityProperty %s_properties[] = {\n", _strCurrentClass);
}

void OnPropertiesEnd(void)
{
  // The base class sets its own defaults last, after the assignments of this class. The call is
  // qualified with the base name, since an unqualified one would call the function itself again.
  fprintf(_fImplementation, "  %s::SetDefaultProperties();\n}\n", _strCurrentBase);
}

void OnComponentsBegin(void)
{
  fprintf(_fTables, "CEntityComponent %s_components[] = {\n", _strCurrentClass);
}

void OnFunctionsBegin(void)
{
  // Handlers and functions carry code from the source, so line tracking is turned on from this
  // point of the class.
  _bTrackLineInformation = TRUE;
  // The handler table opened here stays open through the functions and procedures, and OnClassEnd
  // closes it.
  fprintf(_fTables, "CEventHandlerEntry %s_handlers[] = {\n", _strCurrentClass);
  _bInProcedure = FALSE;
  _bInHandler = FALSE;
}

void OnProceduresBegin(void)
{
  _bInProcedure = TRUE;
}

// Finishes what the earlier actions left open, the handler table and the class body, and prints
// the class record from the names kept since the header.
void OnClassEnd(void)
{
  const char *strClass = _strCurrentClass;
  fprintf(_fTables, "};\n#define %s_handlersct ARRAYCOUNT(%s_handlers)\n", strClass, strClass);
  fprintf(_fTables, "\n");

  // An abstract C++ class cannot be created with new, so its factory function returns NULL
  // instead.
  if (_bFeature_AbstractBaseClass) {
    fprintf(_fTables, "CEntity *%s_New(void) { return NULL; };\n", strClass);
  } else {
    fprintf(_fTables, "CEntity *%s_New(void) { return new %s; };\n", strClass, strClass);
  }

  // Holds the flags by address, so the values read below are those of the current class although
  // the table is built only once.
  static const struct { BOOL *pbFeature; const char *strName; const char *strParams; } aHooks[] = {
    {&_bFeature_ImplementsOnInitClass, "OnInitClass", "void"},
    {&_bFeature_ImplementsOnEndClass, "OnEndClass", "void"},
    {&_bFeature_ImplementsOnPrecache, "OnPrecache", "CDLLEntityClass *pdec, INDEX iUser"},
    {&_bFeature_ImplementsOnWorldEnd, "OnWorldEnd", "CWorld *pwo"},
    {&_bFeature_ImplementsOnWorldInit, "OnWorldInit", "CWorld *pwo"},
    {&_bFeature_ImplementsOnWorldTick, "OnWorldTick", "CWorld *pwo"},
    {&_bFeature_ImplementsOnWorldRender, "OnWorldRender", "CWorld *pwo"},
  };
  for (const auto &hook : aHooks) {
    // With the feature the class author defines the hook in a C++ block of the source.
    fprintf(_fTables, "void %s_%s(%s)%s;\n", strClass, hook.strName, hook.strParams,
            *hook.pbFeature ? "" : " {}");
  }

  // Base, description and thumbnail are pasted as source text, and the id is printed as eight hex
  // digits, so class 5 appears as 0x00000005.
  fprintf(_fTables, "ENTITY_CLASSDEFINITION(%s, %s, %s, %s, 0x%08x);\n", strClass, _strCurrentBase,
          _strCurrentDescription, _strCurrentThumbnail, _iCurrentClassID);
  fprintf(_fTables, "DECLARE_CTFILENAME(_fnm%s_tbn, %s);\n", strClass, _strCurrentThumbnail);
  fprintf(_fDeclaration, "};\n");
}

/*----------------------------------------------------------------- properties */

void SetPropertyType(const char *strTableType, const char *strEnum, const char *strDataFormat)
{
  _strCurrentPropertyPropertyType = NewFormat("CEntityProperty::%s", strTableType);
  if (strEnum != NULL) {
    _strCurrentPropertyEnumType = NewFormat("&%s_enum", strEnum);
    _strCurrentPropertyDataType = NewFormat(strDataFormat, strEnum);
  } else {
    _strCurrentPropertyEnumType = "NULL";
    _strCurrentPropertyDataType = strDataFormat;
  }
}

// A NULL name means a property that is not displayed. The other two arguments are then ignored and
// neutral texts are used, because the table entry needs a value in each place.
void SetPropertyDisplay(const char *strName, const char *strShortcut, const char *strColor)
{
  if (strName == NULL) {
    _strCurrentPropertyName = "\"\"";
    _strCurrentPropertyShortcut = "0";
    _strCurrentPropertyColor = "0";
  } else {
    _strCurrentPropertyName = strName;
    _strCurrentPropertyShortcut = strShortcut;
    _strCurrentPropertyColor = strColor;
  }
}

void SetPropertyDefault(const char *strValue)
{
  const char *M = _strCurrentPropertyIdentifier;
  const char *strType = _strCurrentPropertyDataType;
  // Cleared first so that a property with an error does not inherit the assignment of the one
  // before it.
  _strCurrentPropertyDefaultCode = NULL;
  if (strValue != NULL) {
    // Types are compared as exact text, so the data type has to be spelled just as SetPropertyType
    // stored it.
    if (strcmp(strType, "CEntityPointer") == 0) {
      yyerror("CEntityPointer type properties always default to NULL");
    } else {
      _strCurrentPropertyDefaultCode = NewFormat("%s = %s;", M, strValue);
    }
  } else if (strcmp(strType, "CEntityPointer") == 0) {
    _strCurrentPropertyDefaultCode = NewFormat("%s = NULL;", M);
  } else if (strcmp(strType, "CModelObject") == 0) {
    // The model and the texture inside it hold separate data, so each is cleared by a statement of
    // its own.
    _strCurrentPropertyDefaultCode = NewFormat("%s.SetData(NULL);\n%s.mo_toTexture.SetData(NULL);", M, M);
  } else if (strcmp(strType, "CModelInstance") == 0) {
    _strCurrentPropertyDefaultCode = NewFormat("%s.Clear();\n", M);
  } else if (strcmp(strType, "CAnimObject") == 0) {
    _strCurrentPropertyDefaultCode = NewFormat("%s.SetData(NULL);\n", M);
  } else if (strcmp(strType, "CSoundObject") == 0) {
    // A sound object gets the entity as its owner before it is stopped, so the two statements keep
    // this order.
    _strCurrentPropertyDefaultCode = NewFormat("%s.SetOwner(this);\n%s.Stop_internal();", M, M);
  } else {
    // The types handled above have a known empty state. For any other type the value has to come
    // from the source, and no assignment is generated without it.
    yyerror("this kind of property must have default value");
  }
}

void OnProperty(void)
{
  // The full id is the class id shifted by 8 plus the property's number: class 5 and property 3
  // give 0x503. The number has to stay within 0 to 255, since 256 would give 0x600, the first id
  // of class 6.
  fprintf(_fTables, " CEntityProperty(%s, %s, (0x%08x<<8)+%s, _offsetof(%s, %s), %s, %s, %s, %s),\n",
          _strCurrentPropertyPropertyType, _strCurrentPropertyEnumType, _iCurrentClassID,
          _strCurrentPropertyID, _strCurrentClass, _strCurrentPropertyIdentifier,
          _strCurrentPropertyName, _strCurrentPropertyShortcut, _strCurrentPropertyColor,
          _strCurrentPropertyFlags);
  fprintf(_fDeclaration, "  %s %s;\n", _strCurrentPropertyDataType, _strCurrentPropertyIdentifier);
  if (_strCurrentPropertyDefaultCode != NULL) {
    fprintf(_fImplementation, "  %s\n", _strCurrentPropertyDefaultCode);
  }
}

// Properties that features need (the prediction pair, number 255).
static void DeclareFeatureProperties(void)
{
  // The accessors that OnFeature prints for this feature use m_penPrediction, so the member has to
  // be declared along with them.
  if (!_bFeature_CanBePredictable) {
    return;
  }
  // For class 5 this gives the id 0x5ff. A class with this feature must not use number 255 for a
  // property of its own.
  fprintf(_fTables, " CEntityProperty(CEntityProperty::EPT_ENTITYPTR, NULL, (0x%08x<<8)+%s, "
                    "_offsetof(%s, %s), %s, %s, %s, %s),\n",
          _iCurrentClassID, "255", _strCurrentClass, "m_penPrediction", "\"\"", "0", "0", "0");
  fprintf(_fDeclaration, "  %s %s;\n", "CEntityPointer", "m_penPrediction");
  fprintf(_fImplementation, "  m_penPrediction = NULL;\n");
}

void OnPropertyListEnd(BOOL bNonEmpty)
{
  // Has to run before the closing brace is printed, as it may add one more entry to the table.
  DeclareFeatureProperties();
  if (bNonEmpty) {
    fprintf(_fTables, "};\n#define %s_propertiesct ARRAYCOUNT(%s_properties)\n\n",
            _strCurrentClass, _strCurrentClass);
  } else {
    // C++ allows no array without elements, so a default entry fills the table while the count
    // macro says 0.
    fprintf(_fTables, "  CEntityProperty()\n};\n#define %s_propertiesct 0\n\n\n", _strCurrentClass);
  }
}

void OnInternalProperty(const SType &type, const SType &name)
{
  // Gets neither a table entry nor a default assignment, so the code of the class has to
  // initialise the member itself.
  fprintf(_fDeclaration, "%s %s;\n", type.strString, name.strString);
}

/*----------------------------------------------------------------- components */

void OnComponent(void)
{
  // The macro is defined between the entries of the open table, which is valid because a directive
  // only needs a line of its own. Component 2 of class 5 gets 0x502, and the entry below uses the
  // macro by name.
  fprintf(_fTables, "#define %s ((0x%08x<<8)+%s)\n", _strCurrentComponentIdentifier,
          _iCurrentClassID, _strCurrentComponentID);
  fprintf(_fTables, " CEntityComponent(%s, %s, \"%s%s\" %s),\n", _strCurrentComponentType,
          _strCurrentComponentIdentifier, "EF", "NM", _strCurrentComponentFileName);
}

void OnComponentListEnd(BOOL bNonEmpty)
{
  if (bNonEmpty) {
    fprintf(_fTables, "};\n#define %s_componentsct ARRAYCOUNT(%s_components)\n\n",
            _strCurrentClass, _strCurrentClass);
  } else {
    // Works as for an empty property list: one default entry keeps the array valid and the count
    // is 0.
    fprintf(_fTables, "  CEntityComponent()\n};\n#define %s_componentsct 0\n\n\n", _strCurrentClass);
  }
}

/*----------------------------------------------------------------- functions */

void OnFunction(const SType &exp, const SType &virt, const SType &ret, const SType &tilde,
                const SType &name, const SType &open, const SType &params, const SType &close,
                const SType &konst, const SType &bodyOpen, const SType &body,
                const SType &bodyClose)
{
  // The return type may start with a line directive, which is why the checks below look at its end
  // or skip the directive instead of comparing the whole text.
  const char *strReturn = ret.strString;
  // The tilde is a separate argument, so this test matches destructors as well as constructors.
  if (strcmp(name.strString, _strCurrentClass) == 0) {
    // Constructors and destructors are written with void and declared without a type.
    if (EndsWith(strReturn, "void")) {
      strReturn = "";
    } else {
      yyerror("use 'void' as return type for constructors");
    }
  }
  // Declaration and definition share this text, so they cannot disagree on name, parameters or
  // const. The export and virtual keywords are left out of it, because C++ does not allow virtual
  // outside the class body.
  SType head = tilde + name + open + params + close + konst;
  fprintf(_fDeclaration, " %s %s %s %s;\n", exp.strString, virt.strString, strReturn,
          head.strString);
  SType code = bodyOpen + body + bodyClose;

  // A static member function keeps the keyword only in its declaration: C++ does not allow
  // it on the out-of-class definition.
  const char *strDefinitionReturn = strReturn;
  const char *strBare = RemoveLineDirective(strReturn);
  if (strncmp(strBare, "static ", 7) == 0) {
    // Keeps the text ahead of the keyword, which is the line directive if there is one, and drops
    // the seven characters of "static ". So "static INDEX" becomes "INDEX". The length calculation
    // needs strBare to point into strReturn.
    strDefinitionReturn = NewFormat("%.*s%s", (int)(strBare - strReturn), strReturn, strBare + 7);
  }
  fprintf(_fImplementation, "  %s %s::%s %s\n", strDefinitionReturn, _strCurrentClass,
          head.strString, code.strString);
}

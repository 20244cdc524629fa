// Translation of class declarations: ids and events, enums, the class header and features,
// properties, components, member functions and the class record, and their errors.

#include "MorphelRunner.h"

namespace {

// The text of a file from the first occurrence of one marker up to (not including) another.
std::string Section(const std::string &str, const std::string &strFrom, const std::string &strTo)
{
  // The checks are EXPECT and not ASSERT because a fatal assertion can only be used in a function
  // returning void.
  size_t iBegin = str.find(strFrom);
  EXPECT_NE(iBegin, std::string::npos) << strFrom;
  // The search starts at the first marker, so earlier occurrences of the end marker do not count.
  // If only the end marker is missing, the check fails and the rest of the text is returned, which
  // helps in reading the failure.
  size_t iEnd = str.find(strTo, iBegin);
  EXPECT_NE(iEnd, std::string::npos) << strTo;
  return str.substr(iBegin, iEnd - iBegin);
}

// A small class with the given features, properties, components and functions.
std::string Thing(const std::string &strFeatures, const std::string &strProperties,
                  const std::string &strComponents = "", const std::string &strFunctions = "",
                  const std::string &strClass = "class")
{
  return "100\n"
         "%{\n#include <EntityStub.h>\n%}\n" +
         strClass + " CThing : CEntity {\n"
         "name \"Thing\";\n"
         "thumbnail \"\";\n" +
         strFeatures +
         "properties:\n" + strProperties +
         "components:\n" + strComponents +
         "functions:\n" + strFunctions +
         "procedures:\n"
         "};\n";
}

}  // namespace

// Checks the codes of all the listed events, then one event and one enum in full, as samples of
// the text generated in the header, the implementation and the tables.
TEST(MorphelClass, EngineEventsTakeTheirCodesInOrder)
{
  MorphelDir dir;
  dir.CopySource("EngineEvents.es");
  dir.Translate("EngineEvents.es", dir.Read("EngineEvents.es"));
  const std::string strHeader = dir.Read("EngineEvents.h");
  // The order matters: an event's position in this list is the low half of its expected code.
  const char *astrEvents[] = {
    "EInternal", "EVoid", "EReturn", "EBegin", "ETimer", "ETouch", "EPass", "EBlock",
    "EWouldFall", "ETeleport", "EPreLevelChange", "EPostLevelChange", "EFirstWorldBase",
    "EDamage", "EDeath", "ETakingBreath",
  };
  for (int i = 0; i < 16; i++) {
    char achDefine[80];
    // The source's id fills the high 16 bits and the event's position the low ones. ETouch is
    // entry 5, so its code is 0x00050005, and EDeath, entry 14, gets 0x0005000e.
    snprintf(achDefine, sizeof(achDefine), "#define EVENTCODE_%s 0x%08x\n", astrEvents[i], 0x50000 + i);
    EXPECT_NE(strHeader.find(achDefine), std::string::npos) << achDefine;
  }

  // The section runs up to the next event's define, so it holds the whole output for ETouch and
  // any stray text in between fails the comparison.
  EXPECT_EQ(Section(strHeader, "#define EVENTCODE_ETouch", "#define EVENTCODE_EPass"),
            "#define EVENTCODE_ETouch 0x00050005\n"
            "class DECL_DLL ETouch : public CEntityEvent {\npublic:\n"
            "ETouch();\n"
            "CEntityEvent *MakeCopy(void);\n"
            "CEntityPointer penOther;\n"
            "BOOL bOtherMoving;\n"
            "FLOATplane3D plCollision;\n"
            "};\n"
            "DECL_DLL inline void ClearToDefault(ETouch &e) { e = ETouch(); } ;\n");
  // The constructor passes each field to ClearToDefault, so a new event never carries
  // indeterminate values. MakeCopy creates an ETouch, which keeps the fields that a copy through
  // the base class would lose.
  EXPECT_EQ(Section(dir.Read("EngineEvents.cpp"), "CEntityEvent *ETouch::", "CEntityEvent *EPass::"),
            "CEntityEvent *ETouch::MakeCopy(void) { CEntityEvent *peeCopy = new ETouch(*this); return peeCopy;}\n"
            "ETouch::ETouch() : CEntityEvent(EVENTCODE_ETouch) {;\n"
            " ClearToDefault(penOther);\n"
            " ClearToDefault(bOtherMoving);\n"
            " ClearToDefault(plCollision);\n"
            "};\n");
  EXPECT_EQ(Section(strHeader, "extern DECL_DLL CEntityPropertyEnumType", "  DMT_PROJECTILE"),
            "extern DECL_DLL CEntityPropertyEnumType DamageType_enum;\n"
            "enum DamageType : INDEX {\n"
            "  DMT_EXPLOSION = 1,\n");
  // Clearing sets the enum to 0 even though its first listed value is 1. That is well defined
  // because the enum has INDEX as its fixed underlying type, which admits values without an
  // enumerator.
  EXPECT_NE(strHeader.find("  DMT_NONE = 9999,\n};\n"
                           "DECL_DLL inline void ClearToDefault(DamageType &e) { e = (DamageType)0; } ;\n"),
            std::string::npos);
  // The whole file is compared, banner included. The enum's table is all that it holds, with no
  // class tables or class record after it.
  EXPECT_EQ(dir.Read("EngineEvents_tables.h"), std::string(BANNER) +
            "EP_ENUMBEG(DamageType)\n"
            "  EP_ENUMVALUE(DMT_EXPLOSION, \"Explosion\"),\n"
            "  EP_ENUMVALUE(DMT_PROJECTILE, \"Projectile\"),\n"
            "  EP_ENUMVALUE(DMT_CLOSERANGE, \"Close range\"),\n"
            "  EP_ENUMVALUE(DMT_BULLET, \"Bullets\"),\n"
            "  EP_ENUMVALUE(DMT_DROWNING, \"Drowning\"),\n"
            "  EP_ENUMVALUE(DMT_IMPACT, \"Impact\"),\n"
            "  EP_ENUMVALUE(DMT_BRUSH, \"Brush\"),\n"
            "  EP_ENUMVALUE(DMT_BURNING, \"Burning\"),\n"
            "  EP_ENUMVALUE(DMT_ACID, \"Acid\"),\n"
            "  EP_ENUMVALUE(DMT_TELEPORT, \"Teleport\"),\n"
            "  EP_ENUMVALUE(DMT_FREEZING, \"Freezing\"),\n"
            "  EP_ENUMVALUE(DMT_CANNONBALL, \"Cannon ball\"),\n"
            "  EP_ENUMVALUE(DMT_CANNONBALL_EXPLOSION, \"Cannon ball explosion\"),\n"
            "  EP_ENUMVALUE(DMT_SPIKESTAB, \"Spike stab\"),\n"
            "  EP_ENUMVALUE(DMT_ABYSS, \"Abyss\"),\n"
            "  EP_ENUMVALUE(DMT_HEAT, \"Heat\"),\n"
            "  EP_ENUMVALUE(DMT_DAMAGER, \"Damager\"),\n"
            "  EP_ENUMVALUE(DMT_CHAINSAW, \"Chain saw\"),\n"
            "  EP_ENUMVALUE(DMT_NONE, \"no damage\"),\n"
            "EP_ENUMEND(DamageType);\n\n");
  // Matching text does not prove that the output is valid C++, so it is compiled as well.
  EXPECT_EQ(dir.CompileCheck("EngineEvents.cpp"), "");
}

// Compares the tables and the header as whole files and the implementation from
// SetDefaultProperties onwards. Spaces and blank lines count, so a change in the generator's
// spacing shows up here.
TEST(MorphelClass, KitchenSinkTranslatesEveryKindOfDeclaration)
{
  MorphelDir dir;
  dir.CopySource("EngineEvents.es");
  dir.CopySource("KitchenSink.es");
  // The generated KitchenSink.h includes EngineEvents.h, so that header has to exist before the
  // compile check at the end.
  dir.Translate("EngineEvents.es", dir.Read("EngineEvents.es"));
  dir.Translate("KitchenSink.es", dir.Read("KitchenSink.es"));
  // The directives carry the full path of the source in the test's own directory, so this part of
  // the expected text can only be built at run time.
  const std::string strLine = "#line %d \"" + dir.Path("KitchenSink.es") + "\"\n";
  auto Line = [&](int i) { return ReplaceAll(strLine, "%d", std::to_string(i)); };

  // A property's id is the class id shifted left by 8 plus its number: for class 0x64, number 2
  // gives 0x6400 + 2 = 0x6402. Number 255 is the prediction pointer's. Backslashes in this raw
  // string stand as they are, so a path shows two of them, as the generated C++ literal needs. Of
  // the hooks, OnInitClass and OnWorldTick are only declared, because the source supplies their
  // bodies; the others get empty ones.
  EXPECT_EQ(dir.Read("KitchenSink_tables.h"), std::string(BANNER) + R"(EP_ENUMBEG(Mood)
  EP_ENUMVALUE(MOOD_CALM, "Calm"),
  EP_ENUMVALUE(MOOD_ANGRY, "Angry"),
EP_ENUMEND(Mood);

#define ENTITYCLASS CKitchenSink

CEntityProperty CKitchenSink_properties[] = {
 CEntityProperty(CEntityProperty::EPT_ENUM, &Mood_enum, (0x00000064<<8)+1, _offsetof(CKitchenSink, m_eMood), "Mood", 'M', 0x7F0000FFUL, 0),
 CEntityProperty(CEntityProperty::EPT_FLAGS, &Mood_enum, (0x00000064<<8)+2, _offsetof(CKitchenSink, m_ulMoods), "Moods", 0, C_RED  | 0x7F, 0),
 CEntityProperty(CEntityProperty::EPT_STRING, NULL, (0x00000064<<8)+3, _offsetof(CKitchenSink, m_strName), "Name", 'N', 0x7F0000FFUL, 0),
 CEntityProperty(CEntityProperty::EPT_STRINGTRANS, NULL, (0x00000064<<8)+4, _offsetof(CKitchenSink, m_strDescription), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FILENAME, NULL, (0x00000064<<8)+5, _offsetof(CKitchenSink, m_fnmModel), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FILENAMENODEP, NULL, (0x00000064<<8)+6, _offsetof(CKitchenSink, m_fnmNoDep), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_BOOL, NULL, (0x00000064<<8)+7, _offsetof(CKitchenSink, m_bActive), "Active", 0, 0x7F0000FFUL, 0),
 CEntityProperty(CEntityProperty::EPT_COLOR, NULL, (0x00000064<<8)+8, _offsetof(CKitchenSink, m_colTint), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOAT, NULL, (0x00000064<<8)+9, _offsetof(CKitchenSink, m_fSpeed), "Speed", 'S', 0x00FF00FF, 1),
 CEntityProperty(CEntityProperty::EPT_INDEX, NULL, (0x00000064<<8)+10, _offsetof(CKitchenSink, m_iCount), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_RANGE, NULL, (0x00000064<<8)+11, _offsetof(CKitchenSink, m_rRange), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ENTITYPTR, NULL, (0x00000064<<8)+12, _offsetof(CKitchenSink, m_penTarget), "Target", 'T', 0x7F0000FFUL, 0),
 CEntityProperty(CEntityProperty::EPT_MODELOBJECT, NULL, (0x00000064<<8)+13, _offsetof(CKitchenSink, m_moModel), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_MODELINSTANCE, NULL, (0x00000064<<8)+14, _offsetof(CKitchenSink, m_miModel), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ANIMOBJECT, NULL, (0x00000064<<8)+15, _offsetof(CKitchenSink, m_aoAnim), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_SOUNDOBJECT, NULL, (0x00000064<<8)+16, _offsetof(CKitchenSink, m_soSound), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_PLACEMENT3D, NULL, (0x00000064<<8)+17, _offsetof(CKitchenSink, m_plPlacement), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOATAABBOX3D, NULL, (0x00000064<<8)+18, _offsetof(CKitchenSink, m_boxBounds), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOATMATRIX3D, NULL, (0x00000064<<8)+19, _offsetof(CKitchenSink, m_mRotation), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOATQUAT3D, NULL, (0x00000064<<8)+20, _offsetof(CKitchenSink, m_qRotation), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ANGLE, NULL, (0x00000064<<8)+21, _offsetof(CKitchenSink, m_aAngle), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ANGLE3D, NULL, (0x00000064<<8)+22, _offsetof(CKitchenSink, m_aAngles), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOAT3D, NULL, (0x00000064<<8)+23, _offsetof(CKitchenSink, m_vDirection), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_FLOATplane3D, NULL, (0x00000064<<8)+24, _offsetof(CKitchenSink, m_plPlane), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ILLUMINATIONTYPE, NULL, (0x00000064<<8)+25, _offsetof(CKitchenSink, m_itType), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ANIMATION, NULL, (0x00000064<<8)+26, _offsetof(CKitchenSink, m_iAnim), "", 0, 0, 0),
 CEntityProperty(CEntityProperty::EPT_ENTITYPTR, NULL, (0x00000064<<8)+255, _offsetof(CKitchenSink, m_penPrediction), "", 0, 0, 0),
};
#define CKitchenSink_propertiesct ARRAYCOUNT(CKitchenSink_properties)

CEntityComponent CKitchenSink_components[] = {
#define MODEL_SINK ((0x00000064<<8)+1)
 CEntityComponent(ECT_MODEL, MODEL_SINK, "EFNM" "Models\\Sink.mdl"),
#define TEXTURE_SINK ((0x00000064<<8)+2)
 CEntityComponent(ECT_TEXTURE, TEXTURE_SINK, "EFNM" "Models\\Sink.tex"),
#define SOUND_DRIP ((0x00000064<<8)+3)
 CEntityComponent(ECT_SOUND, SOUND_DRIP, "EFNM" "Sounds\\Drip.wav"),
#define CLASS_SPONGE ((0x00000064<<8)+4)
 CEntityComponent(ECT_CLASS, CLASS_SPONGE, "EFNM" "Classes\\Sponge.ecl"),
};
#define CKitchenSink_componentsct ARRAYCOUNT(CKitchenSink_components)

CEventHandlerEntry CKitchenSink_handlers[] = {
};
#define CKitchenSink_handlersct ARRAYCOUNT(CKitchenSink_handlers)

CEntity *CKitchenSink_New(void) { return new CKitchenSink; };
void CKitchenSink_OnInitClass(void);
void CKitchenSink_OnEndClass(void) {};
void CKitchenSink_OnPrecache(CDLLEntityClass *pdec, INDEX iUser) {};
void CKitchenSink_OnWorldEnd(CWorld *pwo) {};
void CKitchenSink_OnWorldInit(CWorld *pwo) {};
void CKitchenSink_OnWorldTick(CWorld *pwo);
void CKitchenSink_OnWorldRender(CWorld *pwo) {};
ENTITY_CLASSDEFINITION(CKitchenSink, CRationalEntity, "Kitchen sink", "Thumbnails\\Sink.tbn", 0x00000064);
DECLARE_CTFILENAME(_fnmCKitchenSink_tbn, "Thumbnails\\Sink.tbn");
)");

  // The members follow the order of the properties, and the class's internal variables come after
  // them with no entry in the property table. The accessors at the top override the CEntity
  // defaults and return members such as m_strName and m_penTarget. The #line directives lead
  // compiler messages about a member function back to the entity source.
  EXPECT_EQ(dir.Read("KitchenSink.h"), std::string(BANNER) + R"(#ifndef _KitchenSink_INCLUDED
#define _KitchenSink_INCLUDED 1
#include <EngineEvents.h>
extern DECL_DLL CEntityPropertyEnumType Mood_enum;
enum Mood : INDEX {
  MOOD_CALM = 0,
  MOOD_ANGRY = 1,
};
DECL_DLL inline void ClearToDefault(Mood &e) { e = (Mood)0; } ;
#define EVENTCODE_EPoke 0x00640000
class DECL_DLL EPoke : public CEntityEvent {
public:
EPoke();
CEntityEvent *MakeCopy(void);
INDEX iStrength;
enum Mood eMood;
};
DECL_DLL inline void ClearToDefault(EPoke &e) { e = EPoke(); } ;
extern "C" DECL_DLL CDLLEntityClass CKitchenSink_DLLClass;
class DECL_DLL  CKitchenSink : public CRationalEntity {
public:
virtual const CTString &GetName(void) const { return m_strName; };
virtual const CTString &GetDescription(void) const { return m_strDescription; };
virtual CEntity *GetTarget(void) const { return m_penTarget; };
virtual BOOL IsTargetable(void) const { return TRUE; };
virtual BOOL IsImportant(void) const { return TRUE; };
virtual CEntity *GetPredictionPair(void) { return m_penPrediction; };
virtual void SetPredictionPair(CEntity *penPair) { m_penPrediction = penPair; };
   virtual void SetDefaultProperties(void);
  enum Mood m_eMood;
  ULONG m_ulMoods;
  CTString m_strName;
  CTStringTrans m_strDescription;
  CTFileName m_fnmModel;
  CTFileNameNoDep m_fnmNoDep;
  BOOL m_bActive;
  COLOR m_colTint;
  FLOAT m_fSpeed;
  INDEX m_iCount;
  RANGE m_rRange;
  CEntityPointer m_penTarget;
  CModelObject m_moModel;
  CModelInstance m_miModel;
  CAnimObject m_aoAnim;
  CSoundObject m_soSound;
  CPlacement3D m_plPlacement;
  FLOATaabbox3D m_boxBounds;
  FLOATmatrix3D m_mRotation;
  FLOATquat3D m_qRotation;
  ANGLE m_aAngle;
  ANGLE3D m_aAngles;
  FLOAT3D m_vDirection;
  FLOATplane3D m_plPlane;
  ILLUMINATIONTYPE m_itType;
  ANIMATION m_iAnim;
  CEntityPointer m_penPrediction;
INDEX m_iInternal;
CEntity * m_penCached;
    CKitchenSink(void);
  
)" + Line(68) + R"(virtual   ~ CKitchenSink(void);
  virtual INDEX Count(CEntity * pen,INDEX i)const;
   
)" + Line(70) + R"(static INDEX Pokes(void);
   
)" + Line(71) + R"(void Poke(const EPoke & ep);
};
#endif // _KitchenSink_INCLUDED
)");

  const std::string strImpl = dir.Read("KitchenSink.cpp");
  // Takes everything from this function to the end of the file, so extra text after the last
  // member function fails too. Object properties are reset by calls and not by assignment: a model
  // clears its data and its texture's, and a sound gets its owner before it is stopped. The base
  // class's SetDefaultProperties runs after the class's own assignments. The definitions leave out
  // virtual and static, which C++ allows only inside the class.
  EXPECT_EQ(strImpl.substr(strImpl.find("void CKitchenSink::SetDefaultProperties")),
            R"(void CKitchenSink::SetDefaultProperties(void) {
  m_eMood = MOOD_CALM ;
  m_ulMoods = 0;
  m_strName = "Sink";
  m_strDescription = "A sink";
  m_fnmModel = CTFileName("Models\\Sink.mdl");
  m_fnmNoDep = "";
  m_bActive = TRUE ;
  m_colTint = 0xFFFFFFFF;
  m_fSpeed = 1.5f;
  m_iCount = -(1);
  m_rRange = 10.0f;
  m_penTarget = NULL;
  m_moModel.SetData(NULL);
m_moModel.mo_toTexture.SetData(NULL);
  m_miModel.Clear();

  m_aoAnim.SetData(NULL);

  m_soSound.SetOwner(this);
m_soSound.Stop_internal();
  m_plPlacement = CPlacement3D(FLOAT3D (0 , 0 , 0) , ANGLE3D (0 , 0 , 0));
  m_boxBounds = FLOATaabbox3D(FLOAT3D (0 , 0 , 0));
  m_mRotation = FLOATmatrix3D(0);
  m_qRotation = FLOATquat3D(1 , 0 , 0 , 0);
  m_aAngle = 0.0f;
  m_aAngles = ANGLE3D(0 , 0 , 0);
  m_vDirection = FLOAT3D(0 , 1 , 0);
  m_plPlane = FLOATplane3D(FLOAT3D (0 , 1 , 0) , 0);
  m_itType = 0;
  m_iAnim = 0;
  m_penPrediction = NULL;
  CRationalEntity::SetDefaultProperties();
}
   CKitchenSink::CKitchenSink(void) {m_iInternal  = 0;}
   CKitchenSink:: ~ CKitchenSink(void) {}
  INDEX CKitchenSink::Count(CEntity * pen,INDEX i)const {return i  + m_iInternal ;}
  
)" + Line(70) + R"(INDEX CKitchenSink::Pokes(void) {return _ctPokes ;}
  
)" + Line(71) + R"(void CKitchenSink::Poke(const EPoke & ep) {_ctPokes  += ep  . iStrength ;}
)");

  // The static member function compiles because its definition drops the keyword.
  EXPECT_EQ(dir.CompileCheck("KitchenSink.cpp"), "");
}

// Runs a source with two events under several ids, and checks that the id reaches both the event
// codes and the class record. The id fills the high half of a code: 100 is 0x64, which gives
// 0x00640000. The largest id, 32767, gives 0x7fff0000 and so leaves the sign bit clear in the
// signed field that holds an event's code.
TEST(MorphelClass, ClassIdsAndEventCodes)
{
  struct Case {
    const char *strID;
    const char *strCode;
    const char *strClassID;
  } aCases[] = {
    {"100", "0x00640000", "0x00000064"},
    {"32767", "0x7fff0000", "0x00007fff"},
    {"0x10", "0x00000000", "0x00000000"},  // only leading decimal digits count
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strID);
    MorphelDir dir;
    // The text "100\n" stands only on the id line of the frame, so this swaps the id and puts the
    // two events right after it, ahead of the C++ block.
    dir.Translate("Thing.es", ReplaceAll(Thing("", ""), "100\n", std::string(c.strID) +
                                      "\nevent EOne {};\nevent ETwo {};\n"));
    const std::string strHeader = dir.Read("Thing.h");
    EXPECT_NE(strHeader.find(std::string("#define EVENTCODE_EOne ") + c.strCode + "\n"), std::string::npos);
    // The second event's code is the first plus one, so 0x7fff0000 is followed by 0x7fff0001. In
    // base 16 strtoul accepts the 0x prefix, and the format below pads to eight digits to match
    // the generated text.
    unsigned uSecond = strtoul(c.strCode, NULL, 16) + 1;
    char achSecond[40];
    snprintf(achSecond, sizeof(achSecond), "0x%08x", uSecond);
    EXPECT_NE(strHeader.find(std::string("#define EVENTCODE_ETwo ") + achSecond + "\n"), std::string::npos);
    // The class record takes the id itself, unshifted, while the event codes carry it in their
    // high half.
    EXPECT_NE(dir.Read("Thing_tables.h").find(std::string("ENTITY_CLASSDEFINITION(CThing, CEntity, \"Thing\", \"\", ") +
                                              c.strClassID + ");\n"),
              std::string::npos);
  }
}

TEST(MorphelClass, EmptyListsFeaturesAndTheCreationFunction)
{
  // No features: every hook is an empty definition and the class can be created.
  MorphelDir dir;
  dir.Translate("Thing.es", Thing("", ""));
  // An empty property or component list gets one default entry to keep the array from being empty,
  // and its count is written as a plain 0 so that nobody reads that entry. The handler table has
  // no such entry and is still counted with ARRAYCOUNT.
  EXPECT_EQ(Section(dir.Read("Thing_tables.h"), "CEntityProperty CThing_properties", "ENTITY_CLASSDEFINITION"),
            "CEntityProperty CThing_properties[] = {\n"
            "  CEntityProperty()\n};\n#define CThing_propertiesct 0\n\n\n"
            "CEntityComponent CThing_components[] = {\n"
            "  CEntityComponent()\n};\n#define CThing_componentsct 0\n\n\n"
            "CEventHandlerEntry CThing_handlers[] = {\n"
            "};\n#define CThing_handlersct ARRAYCOUNT(CThing_handlers)\n\n"
            "CEntity *CThing_New(void) { return new CThing; };\n"
            "void CThing_OnInitClass(void) {};\n"
            "void CThing_OnEndClass(void) {};\n"
            "void CThing_OnPrecache(CDLLEntityClass *pdec, INDEX iUser) {};\n"
            "void CThing_OnWorldEnd(CWorld *pwo) {};\n"
            "void CThing_OnWorldInit(CWorld *pwo) {};\n"
            "void CThing_OnWorldTick(CWorld *pwo) {};\n"
            "void CThing_OnWorldRender(CWorld *pwo) {};\n");
  // This class is not exported as a whole, so DECL_DLL stands on the member function and not on
  // the class. The closing brace right after it shows that nothing else was added.
  EXPECT_NE(dir.Read("Thing.h").find("class CThing : public CEntity {\npublic:\n"
                                     "  DECL_DLL virtual void SetDefaultProperties(void);\n};\n"),
            std::string::npos)
      << dir.Read("Thing.h");
  EXPECT_EQ(dir.CompileCheck("Thing.cpp"), "");

  // A predictable class without properties still gets its prediction pair; the count stays 0.
  MorphelDir dirAbstract;
  // A second directory keeps this Thing.es and its outputs apart from the first. The features
  // leave out OnInitClass and OnWorldTick on purpose, so that both forms of a hook appear in one
  // output.
  dirAbstract.Translate("Thing.es", Thing("features \"AbstractBaseClass\", \"CanBePredictable\", "
                                          "\"ImplementsOnEndClass\", \"ImplementsOnPrecache\", "
                                          "\"ImplementsOnWorldInit\", \"ImplementsOnWorldEnd\", "
                                          "\"ImplementsOnWorldRender\";\n", ""));
  const std::string strTables = dirAbstract.Read("Thing_tables.h");
  EXPECT_EQ(Section(strTables, "CEntityProperty CThing_properties", "CEntityComponent"),
            "CEntityProperty CThing_properties[] = {\n"
            " CEntityProperty(CEntityProperty::EPT_ENTITYPTR, NULL, (0x00000064<<8)+255, "
            "_offsetof(CThing, m_penPrediction), \"\", 0, 0, 0),\n"
            "  CEntityProperty()\n};\n#define CThing_propertiesct 0\n\n\n");
  // An abstract class still has a creation function, but it returns NULL. A hook named in the
  // features is only declared, for the source to define, and the two that are not named keep their
  // empty bodies.
  EXPECT_EQ(Section(strTables, "CEntity *CThing_New", "ENTITY_CLASSDEFINITION"),
            "CEntity *CThing_New(void) { return NULL; };\n"
            "void CThing_OnInitClass(void) {};\n"
            "void CThing_OnEndClass(void);\n"
            "void CThing_OnPrecache(CDLLEntityClass *pdec, INDEX iUser);\n"
            "void CThing_OnWorldEnd(CWorld *pwo);\n"
            "void CThing_OnWorldInit(CWorld *pwo);\n"
            "void CThing_OnWorldTick(CWorld *pwo) {};\n"
            "void CThing_OnWorldRender(CWorld *pwo);\n");
  // The pair must start as NULL even when the class has no properties of its own, so the reset is
  // generated before the call to the base class.
  EXPECT_NE(dirAbstract.Read("Thing.cpp").find("  m_penPrediction = NULL;\n  CEntity::SetDefaultProperties();\n}\n"),
            std::string::npos);
}

TEST(MorphelClass, FunctionsExportAndConstructors)
{
  MorphelDir dir;
  dir.Translate("Thing.es", Thing("", "", "",
                                  "  export void CThing(void) {}\n"
                                  "  export virtual INDEX Get(void) const { return 1; }\n"));
  // Every space in the expected text is part of the comparison, such as the four before CThing,
  // where its return type was dropped.
  const std::string strHeader = dir.Read("Thing.h");
  // A class that is not exported exports single functions; a constructor drops its type.
  EXPECT_NE(strHeader.find("  DECL_DLL virtual void SetDefaultProperties(void);\n"
                           "  DECL_DLL    CThing(void);\n"
                           "  DECL_DLL  virtual INDEX Get(void)const;\n};\n"),
            std::string::npos)
      << strHeader;
}

// A constructor's name that begins a source line carries that line's directive, so it is taken
// for an ordinary function and keeps its return type; only the compiler objects.
TEST(MorphelClass, ConstructorNameBeginningALineKeepsItsType)
{
  MorphelDir dir;
  dir.Translate("Thing.es", Thing("", "", "", "  void\nCThing(INDEX i) {}\n"));
  const std::string strDirective = "\n#line 12 \"" + dir.Path("Thing.es") + "\"\n";
  EXPECT_NE(dir.Read("Thing.h").find("   \n#line 11 \"" + dir.Path("Thing.es") + "\"\nvoid " +
                                     strDirective + "CThing(INDEX i);\n"),
            std::string::npos)
      << dir.Read("Thing.h");
}

TEST(MorphelClass, ErrorsFailTheRunAndLeaveNoOutput)
{
  struct Case {
    std::string strSource;
    std::string strErrors;  // "line: message" rows
  } aCases[] = {
    {ReplaceAll(Thing("", ""), "100\n", "32768\n"),
     "1: Maximum allowed id for entity source file is 32767\n"},
    {Thing("features \"HasName\", \"hasname\", \"Bogus\";\n", ""),
     "8: Unknown feature: \"hasname\"\n8: Unknown feature: \"Bogus\"\n"},
    {Thing("", "  1 FLOAT m_fSpeed,\n  2 INDEX m_i \"I\",\n"),
     "9: this kind of property must have default value\n"
     "10: this kind of property must have default value\n"},
    {Thing("", "  1 CEntityPointer m_pen = NULL,\n"),
     "9: CEntityPointer type properties always default to NULL\n"},
    {Thing("", "", "", "  INDEX CThing(void) {}\n"),
     "12: use 'void' as return type for constructors\n"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strSource);
    MorphelDir dir;
    MorphelResult res = dir.Reject("Thing.es", c.strSource);
    std::string strExpected;
    // Turns the short rows into the translator's own message format, which includes the path of
    // this test's directory.
    std::istringstream ss(c.strErrors);
    for (std::string strRow; std::getline(ss, strRow);) {
      size_t iColon = strRow.find(": ");
      strExpected += ErrorLine(dir, "Thing.es", std::stoi(strRow.substr(0, iColon)), strRow.substr(iColon + 2));
    }
    EXPECT_EQ(res.strErr, strExpected);
    // Only the source may be left, so a failed run must not leave partial outputs that a later
    // build could take for good ones.
    EXPECT_EQ(dir.List(), "./Thing.es\n");
  }
}

// Component numbers are not limited to a byte: the id is written unmasked, so that a number past
// 255 runs on past the class's own range: (801 << 8) + 301 is 0x3222d, (807 << 8) + 256 is 0x32800.
TEST(MorphelClass, ComponentNumbersPastAByte)
{
  MorphelDir dir;
  // Four backslashes in this literal become two in the entity source. The id changes to 801, which
  // is 0x321, the value in the defines checked below.
  dir.Translate("Thing.es", ReplaceAll(Thing("", "", "  256 model MODEL_FLARE \"Models\\\\Flare.mdl\",\n"
                                                     "  301 sound SOUND_PILL \"Sounds\\\\Pill.wav\",\n"),
                                       "100\n", "801\n"));
  const std::string strTables = dir.Read("Thing_tables.h");
  // Shifted, the class id is 0x32100, and adding 256 gives 0x32200, which is also 802 shifted by 8
  // with number 0. Masking the number to a byte would turn it into 0 and give 0x32100 instead.
  EXPECT_NE(strTables.find("#define MODEL_FLARE ((0x00000321<<8)+256)\n"), std::string::npos) << strTables;
  EXPECT_NE(strTables.find("#define SOUND_PILL ((0x00000321<<8)+301)\n"), std::string::npos) << strTables;
  // Checked while the test itself compiles, this proves the arithmetic of the worked values and
  // not the translator's output. 301 is 0x12d, and 0x32100 + 0x12d is 0x3222d.
  static_assert(((0x00000321 << 8) + 301) == 0x3222d, "the health item's first sound");
  static_assert(((0x00000327 << 8) + 256) == 0x32800, "the parchment's flare");
  EXPECT_EQ(dir.CompileCheck("Thing.cpp"), "");
}

// Translation of procedures into state handlers: ids, names and table rows, the splitting of
// waiting statements and of control flow around them, and the errors of procedures.

#include "MorphelRunner.h"

namespace {

// Runs the translator on small entity sources in a fresh directory per case and compares the text
// it generates, piece by piece, with the text expected. From and Between cut the piece to compare
// out of a generated header, table or implementation, while Thing builds a minimal class around
// the functions and procedures under test. TranslateSources handles the larger stored sources in
// the order listed. Tests of good input compare output and, for the larger sources, also compile
// it; tests of bad input compare the messages and check that the source is the sole file left. A
// missing marker is recorded without stopping the test, so the comparison after it still runs and
// prints.
std::string From(const std::string &str, const std::string &strFrom)
{
  size_t i = str.find(strFrom);
  EXPECT_NE(i, std::string::npos) << strFrom;
  return i == std::string::npos ? "" : str.substr(i);
}

// The result begins with strFrom itself and stops just before the first strTo after that point.
// The search for strTo starts at the beginning of the cut text, so an end marker that also occurs
// inside strFrom would cut the piece short. When strTo is missing, the failure is recorded and the
// whole rest is returned, because substr takes npos as "to the end".
std::string Between(const std::string &str, const std::string &strFrom, const std::string &strTo)
{
  std::string strRest = From(str, strFrom);
  size_t i = strRest.find(strTo);
  EXPECT_NE(i, std::string::npos) << strTo;
  return strRest.substr(0, i);
}

// Translates the engine's events and the listed sources kept with the tests.
void TranslateSources(const MorphelDir &dir, std::initializer_list<const char *> astrSources,
                      const std::string &strOption = "")
{
  // The order of the list counts: each source is translated before the next is copied, so the
  // files generated from an earlier one are on disk when a later one is run.
  for (const char *strSource : astrSources) {
    dir.CopySource(strSource);
    // Translate writes the text it is given before it runs, so handing back what was just read
    // leaves the source unchanged. Its ASSERT_EQ returns from Translate alone; after a failed run
    // the loop and the test go on, and later checks fail too.
    dir.Translate(strSource, dir.Read(strSource), strOption);
  }
}

// A class of id 9 with the given functions and procedures (no line breaks inside them, so
// that the texts below carry only the directive of the line they start on).
std::string Thing(const std::string &strFunctions, const std::string &strProcedures,
                  const std::string &strThumbnail = "\"\"")
{
  return "9\n"
         "class CThing : CRationalEntity {\n"
         "name \"Thing\";\n"
         "thumbnail " + strThumbnail + ";\n"
         "properties:\n"
         "components:\n"
         "functions:\n" + strFunctions +
         "procedures:\n" + strProcedures +
         "};\n";
}

}  // namespace

// An id holds the class's number in its upper 16 bits and a running number in the lower 16, here
// 0x00c8 and 2 to 0x10. A handler's name joins its id, its procedure and its place within that
// procedure, counted from 1: H0x00c80002_Main_01 is the first handler split off Main.
TEST(MorphelProcedures, MachineGetsItsStatesHandlersAndRows)
{
  MorphelDir dir;
  TranslateSources(dir, {"EngineEvents.es", "Machine.es"});
  // The %d is a marker for ReplaceAll in Line below, not a printf format. The directive ends in a
  // line break, so the expected texts continue straight after it with the code of that line.
  const std::string strLine = "#line %d \"" + dir.Path("Machine.es") + "\"\n";
  auto Line = [&](int i) { return ReplaceAll(strLine, "%d", std::to_string(i)); };

  std::string strRows;
  // Rows come in order of id. Main's handlers take 2 to 0x0c, numbered i - 1, so 0x0c gives
  // Main_11. Idle is 0x0e itself and its handlers are 0x0f and 0x10, numbered i - 0x0e, which
  // gives Idle_01 and Idle_02.
  for (int i = 2; i <= 0x10; i++) {
    char ach[200];
    const char *strProc = i <= 0x0c ? "Main" : "Idle";
    int iNumber = i <= 0x0c ? i - 1 : i - 0x0e;
    snprintf(ach, sizeof(ach), " {0x%08x, -1, CEntity::pEventHandler(&CMachine::H0x%08x_%s_%02d), "
             "DEBUGSTRING(\"CMachine::H0x%08x_%s_%02d\")},\n", 0xc80000 + i, 0xc80000 + i, strProc,
             iNumber, 0xc80000 + i, strProc, iNumber);
    // 0x0d and 0x0e are the procedures Answer and Idle, not split-off handlers. Their rows name
    // the member function across a directive, so they are written by hand here, both in one go,
    // and 0x0e is then passed over. Answer is followed at once by Idle's id, which shows that it
    // needed no handler of its own.
    if (i == 0x0d) {
      strRows += " {0x00c8000d, -1, CEntity::pEventHandler(&CMachine::\n" + Line(51) +
                 "Answer),DEBUGSTRING(\"CMachine::Answer\")},\n"
                 " {0x00c8000e, -1, CEntity::pEventHandler(&CMachine::\n" + Line(56) +
                 "Idle),DEBUGSTRING(\"CMachine::Idle\")},\n";
    } else if (i != 0x0e) {
      strRows += ach;
    }
  }
  // The cut runs up to the define that follows the array, so a surplus, missing or misplaced row
  // fails the comparison. Main's row comes first and carries the plain number 1 instead of an id
  // from the class's range.
  EXPECT_EQ(Between(dir.Read("Machine_tables.h"), "CEventHandlerEntry", "#define CMachine_handlersct"),
            "CEventHandlerEntry CMachine_handlers[] = {\n"
            " {1, -1, CEntity::pEventHandler(&CMachine::\n" + Line(28) +
            "Main),DEBUGSTRING(\"CMachine::Main\")},\n" + strRows + "};\n");

  std::string strDeclarations;
  // Main's eleven handlers alone; the two of Idle are spelled out in the comparison below, since
  // each procedure's handlers are declared right after the procedure itself.
  for (int i = 2; i <= 0x0c; i++) {
    char ach[100];
    snprintf(ach, sizeof(ach), "  BOOL H0x%08x_Main_%02d(const CEntityEvent &__eeInput);\n", 0xc80000 + i, i - 1);
    strDeclarations += ach;
  }
  // From runs to the end of the header, so this also pins down the closing of the class and the
  // include guard, and that nothing comes after them.
  EXPECT_EQ(From(dir.Read("Machine.h"), "#define  STATE_CMachine_Main"),
            "#define  STATE_CMachine_Main 1\n"
            "  BOOL \n" + Line(28) + "Main(const CEntityEvent &__eeInput);\n" + strDeclarations +
            "#define  STATE_CMachine_Answer 0x00c8000d\n"
            "  BOOL \n" + Line(51) + "Answer(const CEntityEvent &__eeInput);\n"
            "#define  STATE_CMachine_Idle 0x00c8000e\n"
            "  BOOL \n" + Line(56) + "Idle(const CEntityEvent &__eeInput);\n"
            "  BOOL H0x00c8000f_Idle_01(const CEntityEvent &__eeInput);\n"
            "  BOOL H0x00c80010_Idle_02(const CEntityEvent &__eeInput);\n"
            "};\n#endif // _Machine_INCLUDED\n");

  // The procedure head, an autowait, and a wait whose handlers call, stop and pass on.
  EXPECT_EQ(Between(dir.Read("Machine.cpp"), "BOOL CMachine::\n", "\nNote  (\"after wait\")"),
            "BOOL CMachine::\n" + Line(28) + "Main(const CEntityEvent &__eeInput) {\n"
            "#undef STATE_CURRENT\n#define STATE_CURRENT STATE_CMachine_Main\n"
            "  ASSERTMSG(__eeInput.ee_slEvent==EVENTCODE_EVoid, \"CMachine::Main expects 'EVoid' as input!\");"
            "  const EVoid &e = (const EVoid &)__eeInput;\n" + Line(29) +
            "Note  (\"main\");\n" + Line(30) +
            "SetTimerAfter(m_fDelay );\n"
            "Jump(STATE_CURRENT, 0x00c80002, FALSE, EBegin());return TRUE;}"
            "BOOL CMachine::H0x00c80002_Main_01(const CEntityEvent &__eeInput) {\n"
            "#undef STATE_CURRENT\n#define STATE_CURRENT 0x00c80002\n"
            "switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: return TRUE;"
            "case EVENTCODE_ETimer: Jump(STATE_CURRENT,0x00c80003, FALSE, EInternal()); return TRUE;"
            "default: return FALSE; }}"
            "BOOL CMachine::H0x00c80003_Main_02(const CEntityEvent &__eeInput){\n"
            "ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);\n"
            "#undef STATE_CURRENT\n#define STATE_CURRENT 0x00c80003\n"
            ";\n" + Line(31) +
            "Note  (\"timer\");\n" + Line(32) +
            "SetTimerAt(THINKTIME_NEVER);\n"
            "Jump(STATE_CURRENT, 0x00c80004, FALSE, EBegin());return TRUE;}"
            "BOOL CMachine::H0x00c80004_Main_03(const CEntityEvent &__eeInput) {\n"
            "#undef STATE_CURRENT\n#define STATE_CURRENT 0x00c80004\n"
            "switch(__eeInput.ee_slEvent){"
            "case(EVENTCODE_EBegin):{const EBegin&e= (EBegin&)__eeInput;\n"
            "Note  (\"begin\");return TRUE;}ASSERT(FALSE);break;"
            "case(EVENTCODE_EPing):{const EPing&ep= (EPing&)__eeInput;\n"
            "m_iPings  = ep  . iCount ;Call(STATE_CURRENT, STATE_CMachine_Answer, TRUE, ep );return TRUE;}"
            "ASSERT(FALSE);break;"
            "case(EVENTCODE_EPong):{const EPong&e= (EPong&)__eeInput;\n"
            "Note  (\"pong\");UnsetTimer();Jump(STATE_CURRENT,0x00c80005, FALSE, EInternal());return TRUE;}"
            "ASSERT(FALSE);break;"
            "default:{return TRUE;}ASSERT(FALSE);break;\n" + Line(37) +
            "}return TRUE;}BOOL CMachine::H0x00c80005_Main_04(const CEntityEvent &__eeInput){\n"
            "ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);\n"
            "#undef STATE_CURRENT\n#define STATE_CURRENT 0x00c80005\n\n" +
            Line(38).substr(0, Line(38).size() - 1));

  // A procedure's return takes the returned event back to its caller.
  EXPECT_NE(dir.Read("Machine.cpp").find("Note  (\"answer\");\n" + Line(53) + "Return(STATE_CURRENT,EPong  ());\n" +
                                         Line(53) + "return TRUE; ASSERT(FALSE); return TRUE;};"),
            std::string::npos);

  // CompileCheck returns the compiler's output, so comparing with an empty string prints the
  // messages when a compile fails. It covers two compiles, one with the stub headers and one with
  // the engine's.
  EXPECT_EQ(dir.CompileCheck("Machine.cpp"), "");
  // The second run overwrites the files generated by the first. With -line the implementation must
  // hold no directives at all, and it has to compile again because dropping them changes how the
  // generated text is broken into lines.
  TranslateSources(dir, {"Machine.es"}, "-line");
  EXPECT_EQ(dir.Read("Machine.cpp").find("#line"), std::string::npos);
  EXPECT_EQ(dir.CompileCheck("Machine.cpp"), "");
}

TEST(MorphelProcedures, ControlFlowSplitsAcrossHandlers)
{
  // do/while, if/else with waitevent and autocall, nested while loops, jumps to base states,
  // an else-if chain and procedures that override their base class's states.
  MorphelDir dir;
  // Machine comes before Flow because CFlow's states override those of CMachine: the rows and
  // jumps below refer to STATE_CMachine_Main and STATE_CMachine_Idle.
  TranslateSources(dir, {"EngineEvents.es", "Machine.es", "Flow.es"});
  const std::string strLine = "#line %d \"" + dir.Path("Flow.es") + "\"\n";
  auto Line = [&](int i) { return ReplaceAll(strLine, "%d", std::to_string(i)); };
  const std::string strTables = dir.Read("Flow_tables.h");
  // The second column is the state being overridden, or -1 for a handler split off a procedure.
  // CFlow::Main keeps the number 1 and names its base state beside it.
  EXPECT_NE(strTables.find(" {1, STATE_CMachine_Main, CEntity::pEventHandler(&CFlow::\n" + Line(29) +
                           "Main),DEBUGSTRING(\"CFlow::Main\")},\n"
                           " {0x012c0001, -1, CEntity::pEventHandler(&CFlow::H0x012c0001_Main_01), "
                           "DEBUGSTRING(\"CFlow::H0x012c0001_Main_01\")},\n"),
            std::string::npos);
  // An override need not share its base state's name: Sub has an id of its own, 0x012c0011, and
  // stands in for CMachine's Idle through the second column.
  EXPECT_NE(strTables.find(" {0x012c0011, STATE_CMachine_Idle, CEntity::pEventHandler(&CFlow::\n" + Line(46) +
                           "Sub),DEBUGSTRING(\"CFlow::Sub\")},\n"
                           " {0x012c0012, -1, CEntity::pEventHandler(&CFlow::H0x012c0012_Sub_01), "
                           "DEBUGSTRING(\"CFlow::H0x012c0012_Sub_01\")},\n"),
            std::string::npos);

  // "@" and a number mark the directive of that source line. Handlers appear in source order, but
  // their numbers follow the order in which constructs are completed, inner before outer: the
  // autowait in the do body takes 1 and 2, then the loop takes 3 for its body and 4 for what
  // follows it, so Main_03 is printed first. Continuations of autowait are entered with EInternal
  // and assert it. Those of waitevent and autocall get __eeInput passed on instead, since they
  // bind the received event to a variable.
  std::string strExpected = R"(INDEX CFlow::Twice(INDEX i) {
@22for(INDEX j  = 0;j  < 2;j  ++){i  += i ;}
@23if(i  > 100){return 100;}
@24return i ;
@25}
  
@26void CFlow::Nothing(void) {return ;}
BOOL CFlow::
@29Main(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT STATE_CFlow_Main
  ASSERTMSG(__eeInput.ee_slEvent==EVENTCODE_EVoid, "CFlow::Main expects 'EVoid' as input!");  const EVoid &e = (const EVoid &)__eeInput;
@30Jump(STATE_CURRENT,0x012c0003, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c0003_Main_03(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0003

@31SetTimerAfter(1);
Jump(STATE_CURRENT, 0x012c0001, FALSE, EBegin());return TRUE;}BOOL CFlow::H0x012c0001_Main_01(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0001
switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: return TRUE;case EVENTCODE_ETimer: Jump(STATE_CURRENT,0x012c0002, FALSE, EInternal()); return TRUE;default: return FALSE; }}BOOL CFlow::H0x012c0002_Main_02(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0002
;if(!(m_i  < 3)){ Jump(STATE_CURRENT,0x012c0004, FALSE, EInternal());return TRUE;}Jump(STATE_CURRENT,0x012c0003, FALSE, EInternal());return TRUE;
@32}BOOL CFlow::H0x012c0004_Main_04(const CEntityEvent &__eeInput) {
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0004

@33if(!(m_i  == 0)){ Jump(STATE_CURRENT,0x012c000a, FALSE, EInternal());return TRUE;}
@34SetTimerAt(THINKTIME_NEVER);
Jump(STATE_CURRENT, 0x012c0005, FALSE, EBegin());return TRUE;}BOOL CFlow::H0x012c0005_Main_05(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0005
switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: return TRUE;case EVENTCODE_EGo: Jump(STATE_CURRENT,0x012c0006, FALSE, __eeInput); return TRUE;default: return FALSE; }}BOOL CFlow::H0x012c0006_Main_06(const CEntityEvent &__eeInput){
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0006
const EGo&__e= (EGo&)__eeInput;
;Jump(STATE_CURRENT,0x012c0009, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c000a_Main_10(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000a

@36STATE_CFlow_Sub, TRUE;
Jump(STATE_CURRENT, 0x012c0007, FALSE, EBegin());return TRUE;}BOOL CFlow::H0x012c0007_Main_07(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0007
switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: Call(STATE_CURRENT, STATE_CFlow_Sub, TRUE, EVoid());return TRUE;case EVENTCODE_EReturn: Jump(STATE_CURRENT,0x012c0008, FALSE, __eeInput); return TRUE;default: return FALSE; }}BOOL CFlow::H0x012c0008_Main_08(const CEntityEvent &__eeInput){
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0008
const EReturn&er= (EReturn&)__eeInput;
;Jump(STATE_CURRENT,0x012c0009, FALSE, EInternal());return TRUE;}
BOOL CFlow::H0x012c0009_Main_09(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0009

@38Jump(STATE_CURRENT,0x012c000f, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c000f_Main_15(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000f
if(!(m_i  > 0)){ Jump(STATE_CURRENT,0x012c0010, FALSE, EInternal());return TRUE;}
@39Jump(STATE_CURRENT,0x012c000d, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c000d_Main_13(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000d
if(!(m_i  > 1)){ Jump(STATE_CURRENT,0x012c000e, FALSE, EInternal());return TRUE;}
@40SetTimerAfter(2);
Jump(STATE_CURRENT, 0x012c000b, FALSE, EBegin());return TRUE;}BOOL CFlow::H0x012c000b_Main_11(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000b
switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: return TRUE;case EVENTCODE_EGo: Jump(STATE_CURRENT,0x012c000c, FALSE, __eeInput); return TRUE;default: return FALSE; }}BOOL CFlow::H0x012c000c_Main_12(const CEntityEvent &__eeInput){
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000c
const EGo&eGo= (EGo&)__eeInput;
;Jump(STATE_CURRENT,0x012c000d, FALSE, EInternal());return TRUE;
@41}BOOL CFlow::H0x012c000e_Main_14(const CEntityEvent &__eeInput) {
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c000e
Jump(STATE_CURRENT,0x012c000f, FALSE, EInternal());return TRUE;
@42}BOOL CFlow::H0x012c0010_Main_16(const CEntityEvent &__eeInput) {
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0010

@43Jump(STATE_CURRENT, STATE_CMachine_Idle, FALSE, EVoid());return TRUE; ASSERT(FALSE); return TRUE;};BOOL CFlow::
@46Sub(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT STATE_CFlow_Sub
  ASSERTMSG(__eeInput.ee_slEvent==EVENTCODE_EVoid, "CFlow::Sub expects 'EVoid' as input!");  const EVoid &e = (const EVoid &)__eeInput;
@47if(!(m_i  == 1)){ Jump(STATE_CURRENT,0x012c0016, FALSE, EInternal());return TRUE;}
@48Jump(STATE_CURRENT, STATE_CFlow_Main, TRUE, EVoid());return TRUE;Jump(STATE_CURRENT,0x012c0015, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c0016_Sub_05(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0016
if(!(m_i  == 2)){ Jump(STATE_CURRENT,0x012c0014, FALSE, EInternal());return TRUE;}
@50SetTimerAfter(0.5f);
Jump(STATE_CURRENT, 0x012c0012, FALSE, EBegin());return TRUE;}BOOL CFlow::H0x012c0012_Sub_01(const CEntityEvent &__eeInput) {
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0012
switch(__eeInput.ee_slEvent) {case EVENTCODE_EBegin: return TRUE;case EVENTCODE_ETimer: Jump(STATE_CURRENT,0x012c0013, FALSE, EInternal()); return TRUE;default: return FALSE; }}BOOL CFlow::H0x012c0013_Sub_02(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0013
;Jump(STATE_CURRENT,0x012c0014, FALSE, EInternal());return TRUE;}BOOL CFlow::H0x012c0014_Sub_03(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0014
Jump(STATE_CURRENT,0x012c0015, FALSE, EInternal());return TRUE;}
BOOL CFlow::H0x012c0015_Sub_04(const CEntityEvent &__eeInput){
ASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);
#undef STATE_CURRENT
#define STATE_CURRENT 0x012c0015

@52Return(STATE_CURRENT,EVoid());
@52return TRUE; ASSERT(FALSE); return TRUE;};)";
  // Every marker has two digits, so none is the beginning of another and the order of replacement
  // does not matter. Source lines without a marker, such as 27 and 35, are simply not found and
  // change nothing.
  for (int i = 22; i <= 52; i++) {
    strExpected = ReplaceAll(strExpected, "@" + std::to_string(i), Line(i));
  }
  // The comparison runs to the end of the implementation, so any handler or statement after Sub's
  // closing text would fail it.
  EXPECT_EQ(From(dir.Read("Flow.cpp"), "INDEX CFlow::Twice"), strExpected);

  EXPECT_EQ(dir.CompileCheck("Flow.cpp"), "");
  // Only Flow is translated again; the files generated from EngineEvents and Machine remain from
  // the first run, directives included, and the new output must compile against them.
  TranslateSources(dir, {"Flow.es"}, "-line");
  EXPECT_EQ(dir.CompileCheck("Flow.cpp"), "");
}

// A name that begins a source line carries that line's directive. Targets and the awaited
// event's type go without it (inside "STATE_..." and "EVENTCODE_..." it would not compile);
// the awaited event's variable keeps it before its declarator.
TEST(MorphelProcedures, NamesThatBeginALineKeepTheirDirectiveOnlyWhereItCompiles)
{
  MorphelDir dir;
  TranslateSources(dir, {"EngineEvents.es", "Machine.es"});
  // The line breaks inside the statements are the point of this source: each name that matters
  // begins a line of its own. The numbers beside the strings are the source lines they produce and
  // must be kept in step with the directives expected below.
  dir.Translate("Lines.es",
                "301\n"
                "%{\n#include <EntityStub.h>\n#include <MachineLog.h>\n%}\n"   // lines 2-5
                "uses \"EngineEvents\";\nuses \"Machine\";\n"                 // 6-7
                "event EGo {};\n"                                               // 8
                "class CLines : CMachine {\nname \"Lines\";\nthumbnail \"\";\n"    // 9-11
                "properties:\ncomponents:\nfunctions:\nprocedures:\n"          // 12-15
                "  Main(EVoid) : CMachine::Main {\n"                             // 16
                "    waitevent()\n"                                              // 17
                "      EGo\n"                                                    // 18
                "      eGo;\n"                                                   // 19
                "    autocall\n"                                                 // 20
                "      Sub() EReturn\n"                                          // 21
                "      er;\n"                                                    // 22
                "    jump\n"                                                     // 23
                "      CMachine::Idle();\n"                                      // 24
                "  }\n"
                "  Sub() : CMachine::Idle { return; }\n"
                "};\n");
  // Unlike in the tests above, this starts with a line break. The directive falls in the middle of
  // a generated line, after "const EGo&", and a preprocessor directive must begin a line.
  auto Line = [&](int i) { return "\n#line " + std::to_string(i) + " \"" + dir.Path("Lines.es") + "\"\n"; };
  const std::string strImpl = dir.Read("Lines.cpp");
  // The texts without a Line call prove the absence of a directive by being unbroken: one inserted
  // between "EVENTCODE_" and "EGo", or inside "STATE_CLines_Sub", would make the search fail.
  // Plain literals are wrapped in std::string because a braced list in a range-for needs elements
  // of one type.
  for (const std::string &strText : {
           std::string("case EVENTCODE_EGo: Jump(STATE_CURRENT,"),
           "const EGo&" + Line(19) + "eGo= (EGo&)__eeInput;\n",
           std::string("Call(STATE_CURRENT, STATE_CLines_Sub, TRUE, EVoid());return TRUE;"),
           std::string("case EVENTCODE_EReturn: Jump(STATE_CURRENT,"),
           "const EReturn&" + Line(22) + "er= (EReturn&)__eeInput;\n",
           std::string("Jump(STATE_CURRENT, STATE_CMachine_Idle, FALSE, EVoid());return TRUE;")}) {
    EXPECT_NE(strImpl.find(strText), std::string::npos) << strText << "\n" << strImpl;
  }
  EXPECT_EQ(dir.CompileCheck("Lines.cpp"), "");
  // The source is read back and translated unchanged, this time without directives, so that both
  // forms are known to compile.
  dir.Translate("Lines.es", dir.Read("Lines.es"), "-line");
  EXPECT_EQ(dir.CompileCheck("Lines.cpp"), "");
}

TEST(MorphelProcedures, StatementEdges)
{
  struct Case {
    // Text of the "functions:" section, ending in a line break, or empty to leave the section
    // without entries.
    const char *strFunctions;
    // Text of the "procedures:" section. Thing has id 9 and no events here, so a single procedure
    // P gets 0x00090000 and its first wait 0x00090001. For "autowait(1); stop;" the wait is
    // 0x00090001 and its continuation 0x00090002, which is where stop jumps after it has unset the
    // timer.
    const char *strProcedures;
    const char *strText;  // expected in the implementation
  } aCases[] = {
    // A procedure without waiting statements is one function.
    {"", "  P() { jump P(); }\n",
     "Jump(STATE_CURRENT, STATE_CThing_P, TRUE, EVoid());return TRUE; ASSERT(FALSE); return TRUE;};"},
    // A wait without handlers ends its switch with the default alone.
    {"", "  P(ETimer et) { wait() {} }\n",
     "const ETimer &et = (const ETimer &)__eeInput;SetTimerAt(THINKTIME_NEVER);\n"
     "Jump(STATE_CURRENT, 0x00090001, FALSE, EBegin());return TRUE;}"
     "BOOL CThing::H0x00090001_P_01(const CEntityEvent &__eeInput) {\n"
     "#undef STATE_CURRENT\n#define STATE_CURRENT 0x00090001\n"
     "switch(__eeInput.ee_slEvent){default: return FALSE; break;}return TRUE;}"},
    // stop after an autowait, outside any wait, goes on to that autowait's continuation.
    {"", "  P() { autowait(1); stop; }\n",
     "UnsetTimer();Jump(STATE_CURRENT,0x00090002, FALSE, EInternal());return TRUE; ASSERT(FALSE); return TRUE;};"},
    // Loops and blocks without waiting statements are copied as written.
    {"", "  P() { for (i=0;i<2;i++) { a(); } { b(); } while (c) { d(); } do { e(); } while (f); }\n",
     "for(i  = 0;i  < 2;i  ++){a  ();}{b  ();}while(c ){d  ();}do{e  ();}while(f );"},
    {"", "  P() { if (a) { b(); } else { c(); } resume; pass; }\n",
     "if(a ){b  ();}else {c  ();}return TRUE;return FALSE; ASSERT(FALSE); return TRUE;};"},
    // A function's return stays a plain return; a procedure's returns the event.
    {"  void F(void) { return; }\n", "  P() { return EVoid(); }\n",
     "void CThing::F(void) {return ;}"},
    {"", "  P() { return EVoid(); }\n",
     "Return(STATE_CURRENT,EVoid  ());return TRUE; ASSERT(FALSE); return TRUE;};"},
    // A switch's default label passes as an expression, before a block or another expression.
    {"  INDEX F(INDEX i) { switch (i) { case 1: return 2; default: { return 0; } } }\n", "  P() { return; }\n",
     "case 1: return 2;default  :{return 0;}}"},
    {"", "  P() { switch (i) { case 1: j = 2; default: j = 0; } return; }\n",
     "switch(i ){case 1: j  = 2;default  : j  = 0;}"},
    // Main keeps id 1 in a class with a thumbnail when it takes no event.
    {"", "  Main(EVoid) { return; }\n", "#define STATE_CURRENT STATE_CThing_Main\n"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strProcedures);
    // A new directory for each case, so that output left by an earlier case can never satisfy the
    // search.
    MorphelDir dir;
    // Every case gets a thumbnail, although only the last one is about it; that case shows that
    // Main(EVoid) is accepted in such a class.
    dir.Translate("Thing.es", Thing(c.strFunctions, c.strProcedures, "\"Thing.tbn\""));
    const std::string strImpl = dir.Read("Thing.cpp");
    EXPECT_NE(strImpl.find(ReplaceAll(c.strText, "@", dir.Path("Thing.es"))), std::string::npos) << strImpl;
  }
  // Without a thumbnail Main may take an event; its state id is still 1.
  MorphelDir dir;
  // The default thumbnail is an empty string, which is what lets Main name ETimer as its input
  // here. The same parameter with "Thing.tbn" is rejected in the error test below.
  dir.Translate("Thing.es", Thing("", "  Main(ETimer et) : CRationalEntity::Main { return; }\n"));
  EXPECT_NE(dir.Read("Thing.h").find("#define  STATE_CThing_Main 1\n"), std::string::npos);
  EXPECT_NE(dir.Read("Thing_tables.h").find(" {1, STATE_CRationalEntity_Main, CEntity::pEventHandler("),
            std::string::npos);
  // The entry check is built from the declared event type, both in the compared event code and in
  // the message.
  EXPECT_NE(dir.Read("Thing.cpp").find("ASSERTMSG(__eeInput.ee_slEvent==EVENTCODE_ETimer, "
                                       "\"CThing::Main expects 'ETimer' as input!\");"),
            std::string::npos);
}

// The cases cover waiting statements in functions, waits in places that cannot be split, and
// statements that lack the wait they refer to. The last case shows that the target of stop is
// forgotten at the end of a procedure: the autowait of P does not serve the stop in Q, even though
// both stand on one line.
TEST(MorphelProcedures, ErrorsFailTheRunAndLeaveNoOutput)
{
  struct Case {
    const char *strFunctions;
    const char *strProcedures;
    // Written into the source as it is, so the value includes its own quotes; an empty thumbnail
    // is a pair of quotes, not an empty string.
    const char *strThumbnail;
    const char *strErrors;  // every message, one a line
  } aCases[] = {
    {"  void F(void) { wait() {} }\n", "", "\"\"", "Cannot have 'wait' in functions\n"},
    {"  void F(void) { autowait(1); }\n", "", "\"\"", "Cannot have 'autowait' in functions\n"},
    {"  void F(void) { autocall P() EVoid; }\n", "", "\"\"", "Cannot have 'autocall' in functions\n"},
    {"  void F(void) { waitevent() EVoid; }\n", "", "\"\"", "Cannot have 'waitevent' in functions\n"},
    {"  void F(void) { jump P(); }\n", "", "\"\"", "Cannot have 'jump' in functions\n"},
    {"  void F(void) { call P(); }\n", "", "\"\"",
     "Cannot have 'call' in functions\n'call' must be inside a 'wait' statement\n"},
    {"", "  P() { call P(); }\n", "\"\"", "'call' must be inside a 'wait' statement\n"},
    {"", "  P() { wait() { on (EBegin) : { autowait(1); } } }\n", "\"\"",
     "'wait' statements must not be nested\n"},
    {"", "  P() { for (i=0;i<2;i++) { autowait(1); } }\n", "\"\"", "For loops across states are not supported\n"},
    {"", "  Main(ETimer) {}\n", "\"Thing.tbn\"",
     "procedure 'Main' can take input parameters only in classes without thumbnails\n"},
    // Splitting inside these braces would give code that does not compile.
    {"", "  P() { { autowait(1); } }\n", "\"\"",
     "waiting statements must not be inside a block, an expression block or a switch\n"},
    {"", "  P() { switch (a) { case 1: autowait(1); } }\n", "\"\"",
     "waiting statements must not be inside a block, an expression block or a switch\n"},
    {"", "  P() { FOREACH(x) { autowait(1); } }\n", "\"\"",
     "waiting statements must not be inside a block, an expression block or a switch\n"},
    {"", "  P() { if (a) {} else switch (b) { case 1: autowait(1); } }\n", "\"\"",
     "waiting statements must not be inside a block, an expression block or a switch\n"},
    {"", "  P() { stop; }\n", "\"\"", "'stop' must come after a waiting statement\n"},
    {"", "  P() { autowait(1); } Q() { stop; }\n", "\"\"", "'stop' must come after a waiting statement\n"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(std::string(c.strFunctions) + c.strProcedures);
    MorphelDir dir;
    // Reject itself expects exit code 1, so only the messages and the files left behind remain to
    // be checked here.
    MorphelResult res = dir.Reject("Thing.es", Thing(c.strFunctions, c.strProcedures, c.strThumbnail));
    std::string strExpected;
    std::istringstream ss(c.strErrors);
    // An entry may hold more than one message: "call" in a function is reported both as not
    // allowed in functions and as standing outside a wait. The run therefore goes on after the
    // first error, and both messages carry the same line.
    for (std::string strMessage; std::getline(ss, strMessage);) {
      // Each is reported where the scanner stands: the line after the statement's own.
      int iLine = c.strFunctions[0] != 0 ? 8 : 9;
      strExpected += ErrorLine(dir, "Thing.es", iLine, strMessage);
    }
    // Comparing the whole error output, not searching in it, also catches surplus messages and a
    // changed order.
    EXPECT_EQ(res.strErr, strExpected);
    // The directory may hold nothing but the source. The captured output and the listing itself
    // are written one level above the working directory, so they do not appear here.
    EXPECT_EQ(dir.List(), "./Thing.es\n");
  }
}

// A wait inside a switch, or a for loop across states, is reported where the scanner stands when
// the construct is reduced, at its closing brace, however far above it began.
TEST(MorphelProcedures, UnsplittableConstructsAreReportedWhereTheScannerStands)
{
  const struct {
    const char *strProcedures;
    int iLine;
    const char *strError;
  } aCases[] = {
    {"  P() {\n    switch (a) {\n      case 1:\n        autowait(1);\n    }\n  }\n", 13,
     "waiting statements must not be inside a block, an expression block or a switch"},
    {"  P() {\n    for (i = 0; i < 2; i++) {\n      autowait(1);\n    }\n  }\n", 12,
     "For loops across states are not supported"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strProcedures);
    MorphelDir dir;
    MorphelResult res = dir.Reject("Thing.es", Thing("", c.strProcedures));
    // P on line 9, the switch or the loop on line 10
    EXPECT_EQ(res.strErr, ErrorLine(dir, "Thing.es", c.iLine, c.strError));
  }
}

TEST(MorphelProcedures, ClassIdRangeRunsOut)
{
  // 65536 ids per class: events take the first, then states and handlers.
  std::string strEvents;
  // 65533 events take the numbers 0 to 0xfffc and leave exactly three: 0xfffd, 0xfffe and 0xffff.
  for (int i = 0; i < 65533; i++) {
    strEvents += "event E" + std::to_string(i) + " {};\n";
  }
  // Three procedures fill the range to its last id, and a fourth is the first to find none left,
  // so the two runs test both sides of the limit.
  for (int ctProcedures : {3, 4}) {
    SCOPED_TRACE(ctProcedures);
    std::string strProcedures;
    for (int i = 0; i < ctProcedures; i++) {
      // The bodies are empty on purpose. A waiting statement would take ids for its handlers and
      // upset the count of one id per procedure.
      strProcedures += "  P" + std::to_string(i) + "() {}\n";
    }
    MorphelDir dir;
    // The events have to stand between the class id and the class. Thing's own first line, "9" and
    // its line break, is therefore cut off with substr(2) and written ahead of the events instead.
    dir.Write("Thing.es", "9\n" + strEvents + Thing("", strProcedures).substr(2));
    // Run is used directly, since Translate insists on success and Reject on failure, while this
    // loop expects one of each.
    MorphelResult res = dir.Run("Thing.es");
    if (ctProcedures == 3) {
      EXPECT_EQ(res.iExitCode, 0) << res.strErr;
      // The last procedure gets the highest possible id, 0x0009ffff: class 9 in the upper half and
      // 65535 in the lower.
      EXPECT_NE(dir.Read("Thing.h").find("#define  STATE_CThing_P2 0x0009ffff\n"), std::string::npos);
    } else {
      EXPECT_EQ(res.iExitCode, 1);
      // Only the message is searched for, so the line it is reported on is left open, unlike in
      // the other error tests.
      EXPECT_NE(res.strErr.find("Too many events, states and handlers: a class has only 65536 ids\n"),
                std::string::npos)
          << res.strErr;
      EXPECT_EQ(dir.List(), "./Thing.es\n");
    }
  }
}

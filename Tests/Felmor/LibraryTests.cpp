// The game's library as the engine takes it: loaded with every reference bound at once, its class
// files, its class records with their ids and state ids, and the shared enum descriptors.

#include "../Engine/Base/ResourceTestSupport.h"
#include "Support/GameInstall.h"

#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The library, opened once with every reference to the engine bound at once.
void *Library(void)
{
  // The handle is kept for the life of the process and is not closed here, so pointers that
  // Symbol() hands out stay valid from one test to the next. A failed load leaves it NULL, and the
  // next call then starts over from the engine parts.
  static void *pvLibrary = NULL;
  if (pvLibrary == NULL) {
    // The engine parts are started before the library is opened, so a test that has called
    // Library() has them running before it uses anything from the library.
    restest::StartEngineParts();
    // RTLD_NOW makes an engine function that cannot be resolved fail the load here, with a NULL
    // handle, instead of at the first call to it in some later test. RTLD_GLOBAL offers the
    // library's symbols to whatever is loaded after it.
    pvLibrary = dlopen(ZE_FELMOR_LIB, RTLD_NOW | RTLD_GLOBAL);
  }
  return pvLibrary;
}

// Finds an exported variable by its exact name, for example "CMarker_DLLClass", and returns its
// address, or NULL when there is no such name. dlsym knows nothing of types and the cast checks
// nothing, so Type has to be the type the library really defines under that name. Callers test the
// result before they read through it.
template<class Type>
Type *Symbol(const std::string &strName)
{
  return (Type *)dlsym(Library(), strName.c_str());
}

TEST(FelmorLibraryTest, LoadsWithEveryReferenceBound)
{
  // Clears any error left by an earlier dl call, since dlerror reports the latest failure not yet
  // read. Without this, the text read after the dlopen below could belong to something else.
  dlerror();
  void *pv = dlopen(ZE_FELMOR_LIB, RTLD_NOW | RTLD_GLOBAL);
  // Read straight after dlopen, before the call to Library() can load or look up something and
  // replace the message.
  const char *strError = dlerror();
  EXPECT_NE(pv, nullptr) << (strError != NULL ? strError : "");
  // Opening a library that is already loaded gives the same handle again and only raises its
  // reference count, so both handles have to be equal. A difference would mean that two copies of
  // the game's classes are in the process.
  EXPECT_EQ(pv, Library());
  if (pv != NULL) {
    // Gives back only the reference taken in this test. The one Library() holds keeps the library
    // mapped, and with it the records that other tests look up.
    dlclose(pv);
  }
}

// One class file for each class record the library exports, and none for another.
TEST(FelmorLibraryTest, EveryClassFileNamesAClassOfTheLibrary)
{
  // Class names without their ending: "Marker.ecl" is kept as "Marker". A set makes the order of
  // the checks below independent of the order in which the directory is read.
  std::set<std::string> setFiles;
  DIR *pdir = opendir(ZE_GAME_DIR "/Classes");
  // Has to stop the test, because readdir must not be given a null directory.
  ASSERT_NE(pdir, nullptr);
  for (dirent *pde; (pde = readdir(pdir)) != NULL;) {
    const std::string strFile = pde->d_name;
    // The length is tested first because size() is unsigned: for the entry "." the subtraction 1 -
    // 4 would wrap to a huge position and substr would throw. It also leaves out a file called
    // just ".ecl". For "Marker.ecl", of 10 characters, the ending starts at 6 and the first 6
    // characters are the name.
    if (strFile.size() > 4 && strFile.substr(strFile.size() - 4) == ".ecl") {
      setFiles.insert(strFile.substr(0, strFile.size() - 4));
    }
  }
  closedir(pdir);
  // A lower bound, so that adding a class does not break the test. Without it, an empty directory
  // would pass, as the loop below would have nothing to check.
  EXPECT_GE(setFiles.size(), 20u);
  for (const std::string &strName : setFiles) {
    const std::string strText = streamtest::ReadFile(ZE_GAME_DIR "/Classes/" + strName + ".ecl");
    // The whole text is compared, so the backslash in the package path, the single blanks, the
    // order of the two lines and the final newline all count. For "Marker" the second line has to
    // be "Class: CMarker".
    EXPECT_EQ(strText, "Package: TFNM Bin\\Felmor.dll\nClass: C" + strName + "\n");
    // Goes from the file to the record: the name with "C" before it and "_DLLClass" after it has
    // to be exported. This is an EXPECT, so one bad class file does not hide the ones after it.
    EXPECT_NE(Symbol<CDLLEntityClass>("C" + strName + "_DLLClass"), nullptr) << strName;
  }
  // the class file takes the class's name where the source's differs
  EXPECT_EQ(setFiles.count("TerrainEntity"), 1u);
  EXPECT_EQ(setFiles.count("Terrain"), 0u);
}

// Through the entity-class stock, as a world names it: the class file, the library, the record.
TEST(FelmorLibraryTest, MarkerClassLoadsThroughTheStock)
{
  // Also starts the engine parts on the first call, which has to happen before the class stock is
  // used. Each test does this for itself, so it can run alone or in any order.
  ASSERT_NE(Library(), nullptr);
  ASSERT_TRUE(felmortest::LayOutGame(streamtest::InstallDir()));
  CEntityClass *pec = NULL;
  // Obtain_t reports failure by throwing. Thrown() turns that into text to compare with the empty
  // string, so a failure shows its message here, and pec stays NULL for the ASSERT below to catch.
  EXPECT_EQ(streamtest::Thrown([&] { pec = _pEntityClassStock->Obtain_t(CTString("Classes/Marker.ecl")); }), "");
  ASSERT_NE(pec, nullptr);
  // Compares addresses, not contents: the record reached through the class file has to be the very
  // object that dlsym finds in the library opened above.
  EXPECT_EQ(pec->ecl_pdecDLLClass, Symbol<CDLLEntityClass>("CMarker_DLLClass"));
  EXPECT_EQ(pec->ecl_pdecDLLClass->dec_iID, 202);
  // Balances the Obtain_t above. A use left behind would keep the class in the stock for the tests
  // that follow in the same process.
  _pEntityClassStock->Release(pec);
}

// The projectile's class names itself among its components (projectiles launch projectiles): it
// and the classes it names are freed with its last use all the same.
TEST(FelmorLibraryTest, AClassNamingItselfIsFreed)
{
  ASSERT_NE(Library(), nullptr);
  ASSERT_TRUE(felmortest::LayOutGame(streamtest::InstallDir()));
  // Clears what earlier tests left unused, so that the count taken next holds only entries still
  // in use. Otherwise the FreeUnused at the end could drop those leftovers as well and bring the
  // total below ctBefore.
  _pEntityClassStock->FreeUnused();
  const INDEX ctBefore = _pEntityClassStock->GetTotalCount();
  CEntityClass *pec = NULL;
  EXPECT_EQ(streamtest::Thrown([&] { pec = _pEntityClassStock->Obtain_t(CTString("Classes/Projectile.ecl")); }), "");
  ASSERT_NE(pec, nullptr);
  // The single use is the one obtained here. If the class's naming of itself were counted as a
  // use, this would be 2, and the count could not come down to zero when the test lets go.
  EXPECT_EQ(pec->GetUsedCount(), 1);
  _pEntityClassStock->Release(pec);
  // Release only gives up the use; it takes FreeUnused to remove the entries. The total is back at
  // ctBefore only if the projectile's class and every class loaded on its account have gone, so
  // one component class still held would show up as a higher count.
  _pEntityClassStock->FreeUnused();
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), ctBefore);
}

// The states from slFirst to slLast, one after the other, then Main.
static std::vector<SLONG> StatesThen(SLONG slFirst, SLONG slLast)
{
  std::vector<SLONG> asl;
  // Both ends are included. StatesThen(0x1570000, 0x157001c) gives 29 states and then Main, 30
  // entries in all.
  for (SLONG sl = slFirst; sl <= slLast; sl++) {
    asl.push_back(sl);
  }
  // Main has the id 1 whatever the class, so it stands outside the run of ids. Its place in the
  // list matters, because the comparison in ClassesKeepTheirIds is by position.
  asl.push_back(1);
  return asl;
}

// The same, and then Main's own continuations up to slMainLast.
static std::vector<SLONG> StatesThenMain(SLONG slFirst, SLONG slLast, SLONG slMainLast)
{
  std::vector<SLONG> asl = StatesThen(slFirst, slLast);
  // Main takes no number out of the run, so the count goes on right after slLast.
  // StatesThenMain(0xDD0000, 0xDD0022, 0xDD0024) gives 35 states, then 1, then 0xDD0023 and
  // 0xDD0024: 38 entries.
  for (SLONG sl = slLast + 1; sl <= slMainLast; sl++) {
    asl.push_back(sl);
  }
  return asl;
}

// The ids the game's files and saved games keep: each class's id, name and base, and the ids of
// its states in the order its source declares them (Main is 1).
TEST(FelmorLibraryTest, ClassesKeepTheirIds)
{
  const struct {
    // The C++ name, to which "_DLLClass" is added to find the record. A row needs its class to be
    // exported by the library, or the test stops at that row.
    const char *strClass;
    // Not unique in this table: CMarker and CAreaMarker both have 202, and CMusicChanger and
    // CCopier both have 225. A row therefore has to be found by its class name and not by its id.
    INDEX iID;
    // The name stored in the record, which need not be the C++ name: CMovingBrush is "Moving
    // Brush", with a blank. The base in the next field is given by this kind of name too, so it is
    // "Enemy Base" and not "CEnemyBase".
    const char *strName;
    const char *strBase;            // "" for the engine's own classes
    // In the order of the record's handler table. The ids carry the class id in their upper bits:
    // 101 is 0x65, so the moving brush's states start at 0x650002. Numbers may be skipped at the
    // start, but a state that moves, vanishes or is added changes the list and fails the row.
    std::vector<SLONG> aslStates;
  } aRows[] = {
    {"CGlobal", 0, "", "", {1}},
    {"CMarker", 202, "Marker", "", {1}},
    {"CBackgroundViewer", 211, "Background Viewer", "Marker", {1}},
    {"CTerrainEntity", 108, "Terrain", "", {1}},
    {"CNavigationMarker", 704, "NavigationMarker", "", {1}},
    {"CMovingBrush", 101, "Moving Brush", "MovableBrushEntity",
     {0x650002, 0x650003, 0x650004, 0x650005, 0x650006, 0x650007, 0x650008, 0x650009, 0x65000A, 0x65000B, 0x65000C,
      0x65000D, 0x65000E, 0x65000F, 0x650010, 0x650011, 0x650012, 0x650013, 1, 0x650014, 0x650015, 0x650016, 0x650017}},
    {"CMovingBrushMarker", 102, "Moving Brush Marker", "Marker", {1}},
    {"CSoundHolder", 204, "SoundHolder", "", {1, 0xCC0000, 0xCC0001, 0xCC0002, 0xCC0003, 0xCC0004}},
    {"CVoiceHolder", 231, "VoiceHolder", "", {1, 0xE70000, 0xE70001}},
    {"CModelDestruction", 217, "ModelDestruction", "", {1}},
    {"CAnimationChanger", 218, "AnimationChanger", "", {1, 0xDA0001, 0xDA0002}},
    {"CAnimationHub", 228, "AnimationHub", "",
     {0xE40000, 0xE40001, 0xE40002, 0xE40003, 0xE40004, 0xE40005, 0xE40006, 0xE40007, 0xE40008, 1}},
    {"CEruptor", 213, "Eruptor", "ModelHolder2",
     {0xD50000, 0xD50001, 0xD50002, 0xD50003, 0xD50004, 0xD50005, 0xD50006, 0xD50007, 0xD50008,
      0xD50009, 0xD5000A, 0xD5000B, 0xD5000C, 0xD5000D, 0xD5000E, 0xD5000F, 0xD50010, 1}},
    {"CEffectMarker", 611, "Effect Marker", "Marker", {1}},
    {"CModelHolder", 203, "ModelHolder", "", {1}},
    {"CModelHolder3", 242, "ModelHolder3", "", {1, 0xF20000, 0xF20001}},
    {"CReminder", 703, "Reminder", "", {1, 0x2BF0001, 0x2BF0002, 0x2BF0003}},
    {"CTrigger", 205, "Trigger", "",
     {0xCD0000, 0xCD0001, 0xCD0002, 0xCD0003, 0xCD0004, 0xCD0005, 0xCD0006, 0xCD0007, 0xCD0008, 0xCD0009, 1,
      0xCD000A, 0xCD000B}},
    {"CAreaMarker", 202, "AreaMarker", "", {1}},
    {"CEntityStateDisplay", 233, "EntityStateDisplay", "", {1, 0xE90000, 0xE90001, 0xE90002, 0xE90003}},
    {"CWorldLink", 214, "World link", "Marker", {1}},
    {"CWatchPlayers", 702, "Watch Players", "",
     {1, 0x2BE0000, 0x2BE0001, 0x2BE0002, 0x2BE0003, 0x2BE0004, 0x2BE0005, 0x2BE0006, 0x2BE0007, 0x2BE0008,
      0x2BE0009, 0x2BE000A, 0x2BE000B, 0x2BE000C, 0x2BE000D, 0x2BE000E, 0x2BE000F}},
    {"CTimeController", 613, "TimeController", "",
     {0x2650000, 0x2650001, 0x2650002, 0x2650003, 0x2650004, 0x2650005, 0x2650006, 0x2650007, 0x2650008, 0x2650009,
      0x265000A, 0x265000B, 0x265000C, 0x265000D, 0x265000E, 0x265000F, 0x2650010, 1, 0x2650011, 0x2650012, 0x2650013,
      0x2650014}},
    {"CPendulum", 106, "Pendulum", "MovableBrushEntity", {1, 0x6A0000, 0x6A0001}},
    {"CBlendController", 612, "Blend controller", "Marker", {1}},
    {"CDestroyableArchitecture", 107, "DestroyableArchitecture", "MovableBrushEntity", {1, 0x6B0000, 0x6B0001}},
    // every state with its continuations (each state's id fixed), then Main's
    {"CDevil", 332, "Devil", "Enemy Base", [] {
       std::vector<SLONG> asl;
       // Three ranges with both ends included; {1, 1} runs once and puts Main between the other
       // two. That makes 312 states, Main and 8 continuations, 321 entries, with the numbering
       // going straight on from 0x14C013A to 0x14C013B across Main.
       for (const auto &r : std::vector<std::pair<SLONG, SLONG>>{{0x14C0003, 0x14C013A}, {1, 1}, {0x14C013B, 0x14C0142}}) {
         for (SLONG sl = r.first; sl <= r.second; sl++) {
           asl.push_back(sl);
         }
       }
       return asl;
     }()},
    {"CDevilMarker", 338, "Devil Marker", "Marker", {1}},
    {"CMusicHolder", 222, "MusicHolder", "", {1, 0xDE0001, 0xDE0002, 0xDE0003, 0xDE0004, 0xDE0005, 0xDE0006, 0xDE0007, 0xDE0008}},
    {"CMusicChanger", 225, "MusicChanger", "", {1, 0xE10000, 0xE10001, 0xE10002, 0xE10003}},
    {"CCopier", 225, "Copier", "", {1, 0xE10000, 0xE10001, 0xE10002, 0xE10003, 0xE10004, 0xE10005}},
    {"CDamager", 229, "Damager", "", {1, 0xE50000, 0xE50001}},
    {"CCounter", 232, "Counter", "",
     {0xE80000, 0xE80001, 0xE80002, 0xE80003, 0xE80004, 1, 0xE80005, 0xE80006, 0xE80007, 0xE80008}},
    {"CMessageHolder", 226, "MessageHolder", "", {1, 0xE20000, 0xE20001}},
    {"CModelHolder2", 210, "ModelHolder2", "", {0xD20000, 1, 0xD20001, 0xD20002}},
    {"CSwitch", 209, "Switch", "ModelHolder2",
     {0xD10000, 0xD10001, 0xD10002, 0xD10003, 0xD10004, 0xD10005, 0xD10006, 0xD10007, 0xD10008, 0xD10009, 0xD1000A,
      0xD1000B, 1}},
    {"CScrollHolder", 238, "ScrollHolder", "",
     {0xEE0000, 0xEE0001, 0xEE0002, 0xEE0003, 0xEE0004, 1, 0xEE0005, 0xEE0006, 0xEE0007, 0xEE0008}},
    {"CTextFXHolder", 239, "TextFXHolder", "",
     {0xEF0000, 0xEF0001, 0xEF0002, 0xEF0003, 0xEF0004, 0xEF0005, 0xEF0006, 1, 0xEF0007, 0xEF0008, 0xEF0009, 0xEF000A}},
    {"CHudPicHolder", 241, "HudPicHolder", "",
     {0xF10000, 0xF10001, 0xF10002, 0xF10003, 0xF10004, 0xF10005, 0xF10006, 1, 0xF10007, 0xF10008, 0xF10009, 0xF1000A}},
    {"CBouncer", 105, "Bouncer", "", {1}},
    {"CDoorController", 221, "DoorController", "", StatesThenMain(0xDD0000, 0xDD0022, 0xDD0024)},
    {"CTouchField", 206, "Touch Field", "",
     {0xCE0000, 0xCE0001, 0xCE0002, 0xCE0003, 0xCE0004, 0xCE0005, 0xCE0006, 0xCE0007, 0xCE0008, 0xCE0009,
      0xCE000A, 1}},
    {"CTeleport", 219, "Teleport", "", {1, 0xDB0000, 0xDB0001, 0xDB0002, 0xDB0003, 0xDB0004, 0xDB0005}},
    {"CBloodSpray", 603, "Blood Spray", "", {1, 0x25B0001, 0x25B0002}},
    {"CDebris", 602, "Debris", "MovableModelEntity", {1, 0x25A0001, 0x25A0002, 0x25A0003, 0x25A0004}},
    {"CCamera", 220, "Camera", "MovableModelEntity",
     {0xDC0000, 0xDC0001, 0xDC0002, 0xDC0003, 0xDC0004, 0xDC0005, 0xDC0006, 0xDC0007, 0xDC0008, 0xDC0009, 1,
      0xDC000A, 0xDC000B, 0xDC000C, 0xDC000D, 0xDC000E}},
    {"CCameraMarker", 224, "Camera Marker", "Marker", {1}},
    {"CPyramidSpaceShip", 609, "PyramidSpaceShip", "MovableModelEntity",
     {0x2610001, 0x2610002, 0x2610003, 0x2610004, 0x2610005, 0x2610006, 0x2610007, 0x2610008, 0x2610009, 0x261000A,
      0x261000B, 0x261000C, 0x261000D, 0x261000E, 0x261000F, 0x2610010, 0x2610011, 0x2610012, 0x2610013, 0x2610014,
      0x2610015, 0x2610016, 0x2610017, 0x2610018, 0x2610019, 0x261001A, 0x261001B, 0x261001C, 0x261001D, 0x261001E,
      0x261001F, 0x2610020, 0x2610021, 0x2610022, 0x2610023, 0x2610024, 0x2610025, 0x2610026, 0x2610027, 0x2610028,
      0x2610029, 0x261002A, 0x261002B, 0x261002C, 1, 0x261002D, 0x261002E, 0x261002F, 0x2610030}},
    {"CPyramidSpaceShipMarker", 610, "Pyramid Space Ship Marker", "Marker", {1}},
    {"CShooter", 345, "Shooter", "ModelHolder2",
     {0x1590000, 0x1590001, 0x1590002, 0x1590003, 0x1590004, 0x1590005, 0x1590006, 0x1590007, 0x1590008,
      0x1590009, 0x159000A, 0x159000B, 0x159000C, 0x159000D, 0x159000E, 0x159000F, 0x1590010, 0x1590011,
      0x1590012, 0x1590013, 0x1590014, 0x1590015, 0x1590016, 1, 0x1590017, 0x1590018}},
    {"CRollingStone", 604, "RollingStone", "MovableModelEntity", {1, 0x25C0000, 0x25C0001, 0x25C0002, 0x25C0003}},
    {"CShip", 103, "Ship", "MovableBrushEntity",
     {0x670001, 0x670002, 0x670003, 0x670004, 0x670005, 0x670006, 0x670007, 0x670008, 0x670009, 0x67000A, 1,
      0x67000B, 0x67000C, 0x67000D, 0x67000E}},
    {"CShipMarker", 104, "Ship Marker", "Marker", {1}},
    {"CCrateBus", 352, "CrateBus", "MovableModelEntity",
     {0x1600000, 0x1600001, 0x1600002, 1, 0x1600003, 0x1600004, 0x1600005, 0x1600006}},
    {"CCrateRider", 341, "CrateRider", "Enemy Base", {1}},
    {"CCreditsHolder", 240, "CreditsHolder", "",
     {0xF00000, 0xF00001, 0xF00002, 0xF00003, 0xF00004, 1, 0xF00005, 0xF00006, 0xF00007, 0xF00008}},
    {"CPhotoAlbum", 614, "PhotoAlbum", "MovableModelEntity",
     {0x2660000, 0x2660001, 0x2660002, 0x2660003, 0x2660004, 0x2660005, 0x2660006,
      0x2660007, 0x2660008, 0x2660009, 0x266000A, 0x266000B, 0x266000C, 1, 0x266000D, 0x266000E}},
    {"CParticlesHolder", 223, "ParticlesHolder", "MovableModelEntity",
     {0xDF0000, 0xDF0001, 0xDF0002, 0xDF0003, 0xDF0004, 0xDF0005, 0xDF0006, 0xDF0007, 1}},
    {"CProjectile", 501, "Projectile", "MovableModelEntity",
     {0x1F50001, 0x1F50002, 0x1F50003, 0x1F50004, 0x1F50005, 0x1F50006, 0x1F50007, 0x1F50008,
      0x1F50009, 0x1F5000A, 0x1F5000B, 0x1F5000C, 0x1F5000D, 0x1F5000E, 0x1F5000F, 0x1F50010,
      0x1F50011, 0x1F50012, 0x1F50013, 0x1F50014, 0x1F50015, 0x1F50016, 0x1F50017, 0x1F50018,
      1, 0x1F50019, 0x1F5001A, 0x1F5001B, 0x1F5001C, 0x1F5001D, 0x1F5001E, 0x1F5001F,
      0x1F50020, 0x1F50021, 0x1F50022, 0x1F50023, 0x1F50024, 0x1F50025, 0x1F50026, 0x1F50027,
      0x1F50028, 0x1F50029, 0x1F5002A, 0x1F5002B, 0x1F5002C, 0x1F5002D, 0x1F5002E, 0x1F5002F,
      0x1F50030, 0x1F50031, 0x1F50032}},
    {"CItem", 800, "Item", "MovableModelEntity",
     {0x3200000, 0x3200001, 0x3200002, 0x3200003, 0x3200004, 0x3200005, 0x3200006, 0x3200007, 0x3200008, 0x3200009,
      0x320000A, 0x320000B, 0x320000C}},
    // each item's collection replaces the base's at (class id << 16) + 1, then Main
    {"CHealthItem", 801, "Health Item", "Item", {0x3210001, 1}},
    {"CWeaponItem", 802, "Weapon Item", "Item", {0x3220001, 1, 0x3220002, 0x3220003, 0x3220004, 0x3220005, 0x3220006}},
    {"CAmmoItem", 803, "Ammo Item", "Item", {0x3230001, 1}},
    {"CArmorItem", 804, "Armor Item", "Item", {0x3240001, 1}},
    {"CKeyItem", 805, "KeyItem", "Item", {0x3250001, 1}},
    {"CAmmoPack", 806, "Ammo Pack", "Item", {0x3260001, 1}},
    {"CMessageItem", 807, "MessageItem", "Item", {0x3270001, 1}},
    {"CPowerUpItem", 808, "PowerUp Item", "Item", {0x3280001, 1}},
    // Main, then the behaviour states from 0x1360003 with their continuations, none left out
    {"CEnemyBase", 310, "Enemy Base", "MovableModelEntity", [] {
       // Main comes first in this class, so the helpers above, which put it after a run of states,
       // do not fit. The loop adds 116 ids, 0x1360003 to 0x1360076, which makes 117 entries.
       std::vector<SLONG> asl = {1};
       for (SLONG sl = 0x1360003; sl <= 0x1360076; sl++) {
         asl.push_back(sl);
       }
       return asl;
     }()},
    {"CWatcher", 700, "Watcher", "",
     {0x2bc0002, 0x2bc0003, 0x2bc0004, 0x2bc0005, 0x2bc0006, 0x2bc0007, 0x2bc0008, 0x2bc0009, 0x2bc000A, 0x2bc000B,
      0x2bc000C, 1, 0x2bc000D, 0x2bc000E}},
    {"CEnemyMarker", 302, "Enemy Marker", "Marker", {1}},
    {"CEnemyCounter", 339, "EnemyCounter", "", {1, 0x1530000, 0x1530001, 0x1530002, 0x1530003}},
    // SpawnGroup and its continuations, then Main, then the type states with theirs
    {"CEnemySpawner", 304, "Enemy Spawner", "", [] {
       // Main sits after the first five ids and the loop carries on at 0x1300005 without a gap. It
       // adds 66 ids up to 0x1300046, so the list has 72 entries.
       std::vector<SLONG> asl = {0x1300000, 0x1300001, 0x1300002, 0x1300003, 0x1300004, 1};
       for (SLONG sl = 0x1300005; sl <= 0x1300046; sl++) {
         asl.push_back(sl);
       }
       return asl;
     }()},
    {"CTacticsHolder", 235, "TacticsHolder", "", {1, 0xEB0000, 0xEB0001, 0xEB0002, 0xEB0003, 0xEB0004, 0xEB0005}},
    {"CTacticsChanger", 236, "TacticsChanger", "",
     {1, 0xEC0000, 0xEC0001, 0xEC0002, 0xEC0003, 0xEC0004, 0xEC0005, 0xEC0006, 0xEC0007}},
    // the player's procedures and their continuations, the sequences' up to DoAutoActions' own,
    // which end at 0xa3, then Main, whose continuations follow
    {"CPlayer", 401, "Player", "PlayerEntity", StatesThenMain(0x1910005, 0x19100a3, 0x19100a7)},
    // the weapons' procedures, each followed by its continuations up to the next one, Main's last
    {"CPlayerWeapons", 402, "Player Weapons", "", StatesThenMain(0x1920007, 0x19200ce, 0x19200d0)},
    {"CPlayerView", 403, "Player View", "MovableEntity", {1, 0x1930001, 0x1930002}},
    {"CPlayerAnimator", 406, "Player Animator", "", {0x1960001, 1, 0x1960002, 0x1960003}},
    {"CPlayerWeaponsEffects", 405, "Player Weapons Effects", "MovableEntity",
     {0x1950001, 0x1950002, 0x1950003, 0x1950004, 0x1950005, 0x1950006, 1, 0x1950007, 0x1950008, 0x1950009,
      0x195000a, 0x195000b, 0x195000c, 0x195000d, 0x195000e}},
    {"CPlayerMarker", 404, "Player Marker", "Marker", {1}},
    {"CPlayerActionMarker", 407, "PlayerActionMarker", "Marker", {1}},
    {"CZelkorBomb", 354, "Zelkor Bomb", "",
     {1, 0x1620001, 0x1620002, 0x1620003, 0x1620004, 0x1620005, 0x1620006, 0x1620007}},
    {"CSpawnerProjectile", 507, "SpawnerProjectile", "MovableModelEntity", {1, 0x1fb0001, 0x1fb0002, 0x1fb0003, 0x1fb0004}},
    {"CTwister", 507, "Twister", "MovableModelEntity",
     {1, 0x1fb0001, 0x1fb0002, 0x1fb0003, 0x1fb0004, 0x1fb0005, 0x1fb0006, 0x1fb0007, 0x1fb0008, 0x1fb0009, 0x1fb000a}},
    {"CSpinner", 348, "Spinner", "", {1, 0x15c0001, 0x15c0002, 0x15c0003, 0x15c0004, 0x15c0005, 0x15c0006, 0x15c0007}},
    {"CWater", 508, "Water", "MovableModelEntity", {0x1fc0001, 0x1fc0002, 0x1fc0003, 1, 0x1fc0004, 0x1fc0005}},
    {"CAirElemental", 347, "AirElemental", "Enemy Base",
     {0x15B0001, 0x15B0002, 0x15B0003, 0x15B0004, 0x15B0005, 0x15B0006, 0x15B0007, 0x15B0008, 0x15B0009, 0x15B000A,
      0x15B000B, 0x15B000C, 0x15B000D, 0x15B000E, 0x15B000F, 0x15B0010, 0x15B0011, 0x15B0012, 0x15B0013, 0x15B0014,
      0x15B0015, 0x15B0016, 0x15B0017, 0x15B0018, 0x15B0019, 0x15B001A, 0x15B001B, 0x15B001C, 0x15B001D, 0x15B001E,
      0x15B001F, 0x15B0020, 0x15B0021, 0x15B0022, 0x15B0023, 0x15B0024, 0x15B0025, 1, 0x15B0026, 0x15B0027,
      0x15B0028, 0x15B0029, 0x15B002A, 0x15B002B}},
    // InitiateTeleport to SummonerLoop, each with its continuations up to the next, Main and its own
    {"CSummoner", 347, "Summoner", "Enemy Base", StatesThenMain(0x15b0001, 0x15b0035, 0x15b003b)},
    {"CSummonerMarker", 350, "SummonerMarker", "Marker", {1}},
    {"CAirShockwave", 349, "AirShockwave", "MovableModelEntity",
     {1, 0x15D0001, 0x15D0002, 0x15D0003, 0x15D0004, 0x15D0005, 0x15D0006}},
    // Fire with its continuations, the two attacks with theirs, then Main
    {"CGrunt", 343, "Grunt", "Enemy Base", StatesThen(0x1570000, 0x157001c)},
    // the same states as the grunt's
    {"CGruntSka", 343, "GruntSka", "Enemy Base", StatesThen(0x1570000, 0x157001c)},
    {"CBigHead", 340, "BigHead", "Enemy Base",
     {0x1540000, 0x1540001, 0x1540002, 0x1540003, 0x1540004, 0x1540005, 0x1540006, 0x1540007, 0x1540008, 0x1540009,
      0x154000a, 0x154000b, 0x154000c, 0x154000d, 1}},
    {"CSanta", 355, "Santa", "Enemy Base", {0x1630000, 0x1630001, 1}},
    // the charging mover's states with their continuations, then Main
    {"CEnemyRunInto", 312, "Enemy Run Into", "Enemy Base",
     {0x1380000, 0x1380001, 0x1380002, 0x1380003, 0x1380004, 0x1380005, 0x1380006, 0x1380007, 0x1380008, 0x1380009,
      0x138000A, 0x138000B, 0x138000C, 0x138000D, 0x138000E, 0x138000F, 0x1380010, 0x1380011, 1}},
    {"CEnemyDive", 313, "Enemy Dive", "Enemy Base",
     {0x1390000, 0x1390001, 0x1390002, 1, 0x1390003, 0x1390004, 0x1390005, 0x1390006}},
    {"CWerebull", 307, "Werebull", "Enemy Run Into",
     {0x1330000, 0x1330001, 0x1330002, 0x1330003, 0x1330004, 0x1330005, 0x1330006, 0x1330007, 1}},
    {"CChainsawFreak", 342, "ChainsawFreak", "Enemy Run Into",
     {0x1560000, 0x1560001, 0x1560002, 0x1560003, 0x1560004, 0x1560005, 0x1560006, 0x1560007, 0x1560008, 0x1560009,
      0x156000A, 0x156000B, 0x156000C, 0x156000D, 0x156000E, 0x156000F, 0x1560010, 1}},
    {"CFish", 337, "Fish", "Enemy Dive",
     {0x1510000, 0x1510001, 0x1510002, 0x1510003, 0x1510004, 0x1510005, 0x1510006, 0x1510007, 1}},
    {"CElemental", 322, "Elemental", "Enemy Base", StatesThen(0x1420000, 0x142004D)},
    {"CCannonRotating", 345, "CannonRotating", "Enemy Base", StatesThenMain(0x1590000, 0x1590019, 0x159001B)},
    {"CCannonStatic", 345, "CannonStatic", "Enemy Base", StatesThenMain(0x1590000, 0x1590017, 0x1590019)},
    // each procedure with its continuations; Main after LarvaLoop's
    {"CExotechLarva", 346, "ExotechLarva", "Enemy Base", StatesThenMain(0x15a0002, 0x15a0028, 0x15a0030)},
    {"CExotechLarvaBattery", 351, "ExotechLarvaBattery", "",
     {0x15F0000, 0x15F0001, 0x15F0002, 0x15F0003, 0x15F0004, 1, 0x15F0005, 0x15F0006, 0x15F0007, 0x15F0008}},
    {"CExotechLarvaCharger", 351, "ExotechLarvaCharger", "",
     {0x15F0001, 0x15F0002, 1, 0x15F0003, 0x15F0004, 0x15F0005, 0x15F0006, 0x15F0007, 0x15F0008, 0x15F0009, 0x15F000A}},
    {"CLarvaOffspring", 353, "LarvaOffspring", "MovableModelEntity",
     {0x1610001, 0x1610002, 0x1610003, 0x1610004, 0x1610005, 1, 0x1610006, 0x1610007}},
    {"CDevilProjectile", 511, "Devil projectile", "MovableModelEntity",
     {0x1FF0001, 0x1FF0002, 0x1FF0003, 0x1FF0004, 0x1FF0005, 1, 0x1FF0006, 0x1FF0007}},
    // the flying mover and its species: each one's states with their continuations, Main where it stands
    {"CEnemyFly", 311, "Enemy Fly", "Enemy Base", [] {
       std::vector<SLONG> asl;
       for (SLONG sl = 0x1370000; sl <= 0x1370022; sl++) {
         asl.push_back(sl);
         // Slips Main in after 0x137001e without using up a number: 31 states come before it and
         // the four from 0x137001f to 0x1370022 after it, 36 entries in all.
         if (sl == 0x137001e) {
           asl.push_back(1);
         }
       }
       return asl;
     }()},
    {"CWoman", 320, "Woman", "Enemy Fly", [] {
       std::vector<SLONG> asl;
       for (SLONG sl = 0x1400000; sl <= 0x140001c; sl++) {
         asl.push_back(sl);
         // The same pattern with Main after 0x140001a: 27 states before it, then 0x140001b and
         // 0x140001c, 30 entries in all.
         if (sl == 0x140001a) {
           asl.push_back(1);
         }
       }
       return asl;
     }()},
    {"CDragonman", 321, "Dragonman", "Enemy Fly", StatesThen(0x1410000, 0x1410025)},
    {"CEyeman", 323, "Eyeman", "Enemy Fly", StatesThen(0x1430000, 0x143000b)},
    // the heavy creatures: their states with the continuations between them, then Main
    {"CBeast", 336, "Beast", "Enemy Base", StatesThen(0x1500000, 0x150003B)},
    {"CDemon", 336, "Demon", "Enemy Base", StatesThen(0x1500000, 0x1500011)},
    {"CScorpman", 306, "Scorpman", "Enemy Base", StatesThen(0x1320000, 0x1320017)},
    {"CWalker", 324, "Walker", "Enemy Base", StatesThen(0x1440000, 0x1440016)},
  };
  for (const auto &r : aRows) {
    // Adds the class name to each failure inside the loop, since the checks below are the same
    // lines for every row.
    SCOPED_TRACE(r.strClass);
    CDLLEntityClass *pdec = Symbol<CDLLEntityClass>(std::string(r.strClass) + "_DLLClass");
    // Ends the whole test, not just this row, because the lines below read through the pointer.
    // The checks that follow are mostly EXPECTs, so one run shows every wrong field of a row and
    // goes on to the next.
    ASSERT_NE(pdec, nullptr);
    EXPECT_EQ(pdec->dec_iID, r.iID);
    EXPECT_STREQ(pdec->dec_strName, r.strName);
    // Every class in the table has a base record, the ones with "" in the table included, so a
    // null here is an error and not the mark of a root class.
    ASSERT_NE(pdec->dec_pdecBase, nullptr);
    // EXPECT_STREQ treats NULL and "" as different, so a base without a name is turned into ""
    // first to match the table. Only the direct base is looked at: for CWerebull that is "Enemy
    // Run Into", whose own row leads on to "Enemy Base".
    EXPECT_STREQ(pdec->dec_pdecBase->dec_strName == NULL ? "" : pdec->dec_pdecBase->dec_strName, r.strBase);
    std::vector<SLONG> aslStates;
    // Copies the state ids out of the handler table in their stored order, so that a mismatch
    // prints both lists whole instead of one differing element.
    for (INDEX i = 0; i < pdec->dec_ctHandlers; i++) {
      aslStates.push_back(pdec->dec_aeheHandlers[i].ehe_slState);
    }
    EXPECT_EQ(aslStates, r.aslStates);
  }
  CDLLEntityClass *pdecGlobal = Symbol<CDLLEntityClass>("CGlobal_DLLClass");
  ASSERT_NE(pdecGlobal, nullptr);
  // Expects an empty string, not a null pointer, which EXPECT_STREQ would reject.
  EXPECT_STREQ(pdecGlobal->dec_strThumbnail, "");
  EXPECT_EQ(pdecGlobal->dec_ctProperties, 0);
  EXPECT_EQ(pdecGlobal->dec_ctComponents, 0);
}

// The shared descriptors as the editor and worlds read them, trailing blanks included.
TEST(FelmorLibraryTest, SharedEnumDescriptorsNameTheirValues)
{
  const struct {
    const char *strEnum;
    // The exact number of values in the descriptor, so a value added to one of these enums in the
    // library has to be added here too.
    INDEX ctValues;
  } aCounts[] = {
    {"BoolEType", 3}, {"EventEType", 13}, {"EntityInfoBodyType", 10}, {"MessageSound", 2}, {"ParticleTexture", 15},
    {"SoundType", 5}, {"BulletHitType", 11}, {"EffectParticlesType", 9}, {"SprayParticlesType", 17},
    {"WeaponBits", 32}, {"ClasificationBits", 16}, {"VisibilityBits", 16},
  };
  for (const auto &c : aCounts) {
    CEntityPropertyEnumType *pepet = Symbol<CEntityPropertyEnumType>(std::string(c.strEnum) + "_enum");
    ASSERT_NE(pepet, nullptr) << c.strEnum;
    EXPECT_EQ(pepet->epet_ctValues, c.ctValues) << c.strEnum;
  }
  const struct {
    const char *strEnum;
    // The value itself and not a position in the descriptor: EntityInfoBodyType has ten values,
    // and one of them is 10, "Ice", which would lie outside positions 0 to 9.
    INDEX iValue;
    // Compared character by character: "Air  " ends in two blanks and "Rock " in one. Spellings
    // such as "Boubble01" are what the descriptor holds, so tidying them here would fail the test.
    std::string strName;
  } aNames[] = {
    {"EntityInfoBodyType", 5, "Air  "}, {"EntityInfoBodyType", 3, "Rock "}, {"EntityInfoBodyType", 10, "Ice"},
    {"EventEType", 8, "OBSOLETE! - Start attack event"}, {"EventEType", 3, "Don't send event"},
    {"WeaponBits", 13, "Ironcannon"}, {"SprayParticlesType", 12, "Electricity w/o blood"},
    {"ParticleTexture", 9, "Boubble01"}, {"SoundType", 4, ""},
  };
  for (const auto &n : aNames) {
    CEntityPropertyEnumType *pepet = Symbol<CEntityPropertyEnumType>(std::string(n.strEnum) + "_enum");
    ASSERT_NE(pepet, nullptr);
    EXPECT_EQ(std::string(pepet->NameForValue(n.iValue)), n.strName) << n.strEnum << " " << n.iValue;
  }
  CEntityPropertyEnumType *pepetWeapons = Symbol<CEntityPropertyEnumType>("WeaponBits_enum");
  CEntityPropertyEnumType *pepetClasses = Symbol<CEntityPropertyEnumType>("ClasificationBits_enum");
  CEntityPropertyEnumType *pepetVisibility = Symbol<CEntityPropertyEnumType>("VisibilityBits_enum");
  // One check for all three pointers, ahead of the loops that read through them.
  ASSERT_TRUE(pepetWeapons != NULL && pepetClasses != NULL && pepetVisibility != NULL);
  // Picks up right after value 13, "Ironcannon", and runs to 31, the last of the 32 weapon bits:
  // these values have empty names.
  for (INDEX i = 14; i < 32; i++) {
    EXPECT_STREQ(pepetWeapons->NameForValue(i), "") << i;
  }
  // The classification bits are asked for from 16 to 31, 16 values, as many as the count above.
  // With two digits throughout, std::to_string gives the names without padding: "Bit 16" to "Bit
  // 31".
  for (INDEX i = 16; i < 32; i++) {
    EXPECT_EQ(std::string(pepetClasses->NameForValue(i)), "Bit " + std::to_string(i));
  }
  for (INDEX i = 0; i < 16; i++) {
    char achName[8];
    // The visibility bits run from 0 to 15 and their names are padded to two digits: value 3 is
    // "Bit 03", not "Bit 3". Each name is 6 characters and a terminator, which fits the 8 of
    // achName.
    snprintf(achName, sizeof(achName), "Bit %02d", i);
    EXPECT_STREQ(pepetVisibility->NameForValue(i), achName);
  }
}

}  // namespace

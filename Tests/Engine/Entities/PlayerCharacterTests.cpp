// The player character: names, GUIDs, equality, and its file, stream and network forms.

#include "../Base/StreamTestSupport.h"

#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/NetworkMessage.h>

#include <cstring>

namespace {

using streamtest::Fnm;
using streamtest::InstallDir;
using streamtest::Thrown;
using streamtest::WriteFile;

// The name holds a line break and the appearance bytes run from 200 to 231, so a form that alters
// either shows up. Each call constructs a new character with its own GUID, so a test has to keep
// the one it compares against.
CPlayerCharacter Sample(void)
{
  CPlayerCharacter pc("Serious\nSam");
  pc.SetTeam("Red");
  for (INDEX i = 0; i < MAX_PLAYERAPPEARANCE; i++) {
    pc.pc_aubAppearance[i] = UBYTE(200 + i);
  }
  return pc;
}

// Compares field by field because == holds for equal GUIDs even when the names differ, and so
// would miss a lost name, team or appearance.
void ExpectSame(const CPlayerCharacter &pc, const CPlayerCharacter &pcExpected)
{
  EXPECT_EQ(pc.GetName(), pcExpected.GetName());
  EXPECT_EQ(pc.GetTeam(), pcExpected.GetTeam());
  EXPECT_EQ(memcmp(pc.pc_aubGUID, pcExpected.pc_aubGUID, PLAYERGUIDSIZE), 0);
  EXPECT_EQ(memcmp(pc.pc_aubAppearance, pcExpected.pc_aubAppearance, MAX_PLAYERAPPEARANCE), 0);
}

TEST(PlayerCharacter, NamesGuidsAndEquality)
{
  const CPlayerCharacter pcInvalid;
  EXPECT_EQ(pcInvalid.GetName(), CTString("<invalid player>"));
  // the GUID bytes scale rand() by 2^-31: a generator at its maximum still gives 254
  srand(1);
  for (INDEX iCharacter = 0; iCharacter < 64; iCharacter++) {
    const CPlayerCharacter pc("");
    EXPECT_EQ(pc.GetName(), CTString("<unnamed player>"));
    for (INDEX i = 0; i < PLAYERGUIDSIZE; i++) {
      EXPECT_LE(pc.pc_aubGUID[i], 254);
    }
  }
  // The product is about 254.9999999, and the cast cuts off the fraction instead of rounding up to
  // 255.
  EXPECT_EQ(UBYTE(2147483647 * 255.0 / 2147483648.0), 254);

  CPlayerCharacter pcA("Alice"), pcB("Bob");
  EXPECT_FALSE(pcA == pcB);
  CPlayerCharacter pcAlias("Bob");
  // The alias keeps the name "Bob" but takes Alice's GUID, which is enough to make the two equal;
  // a second "Alice" with its own GUID is not.
  memcpy(pcAlias.pc_aubGUID, pcA.pc_aubGUID, PLAYERGUIDSIZE);
  EXPECT_TRUE(pcA == pcAlias);
  CPlayerCharacter pcSameName("Alice");
  EXPECT_FALSE(pcA == pcSameName);
}

TEST(PlayerCharacter, PrintingDropsTheFirstLineBreaks)
{
  // One "\r" and one "\n" go at most: "a\r\nb\nc\rd" loses its first pair and keeps the later "\n"
  // and "\r".
  const struct { const char *strName; const char *strPrinted; } aCases[] = {
    {"a\nb", "^oab^r"},
    {"a\r\nb\nc\rd", "^oab\nc\rd^r"},
    {"plain", "^oplain^r"},
  };
  for (const auto &c : aCases) {
    CPlayerCharacter pc(c.strName);
    EXPECT_EQ(pc.GetNameForPrinting(), CTString(c.strPrinted)) << c.strName;
  }
  CPlayerCharacter pc("x");
  pc.SetTeam("Blue");
  EXPECT_EQ(pc.GetTeamForPrinting(), CTString("^oBlue^r"));
}

TEST(PlayerCharacter, FileStreamAndNetworkForms)
{
  InstallDir();
  const CPlayerCharacter pcSaved = Sample();
  CPlayerCharacter pcWrite = pcSaved;
  pcWrite.Save_t(Fnm("Player.plr"));
  const std::string strFile = streamtest::ReadFile(InstallDir() + "Player.plr");
  // "PLC4", the two strings with their lengths, 16 GUID and 32 appearance bytes
  ASSERT_EQ(strFile.size(), 4u + 4u + 11u + 4u + 3u + 16u + 32u);
  EXPECT_EQ(strFile.substr(0, 4), "PLC4");
  // The name starts at 8, after the 4-byte tag and its 4-byte length; the 11 characters include
  // the line break and no terminator.
  EXPECT_EQ(strFile.substr(8, 11), "Serious\nSam");
  CPlayerCharacter pcLoaded;
  pcLoaded.Load_t(Fnm("Player.plr"));
  ExpectSame(pcLoaded, pcSaved);

  CTMemoryStream strm;
  strm << pcWrite;
  // Writing leaves the position at the end, so reading has to start again from 0.
  strm.SetPos_t(0);
  CPlayerCharacter pcStreamed;
  strm >> pcStreamed;
  ExpectSame(pcStreamed, pcSaved);

  CNetworkMessage nm(MSG_REQ_CONNECTPLAYER);
  nm << pcSaved;
  nm.Rewind();
  CPlayerCharacter pcSent;
  nm >> pcSent;
  ExpectSame(pcSent, pcSaved);
}

TEST(PlayerCharacter, AMissingWrongOrCutFileLeavesTheCharacterUnchanged)
{
  InstallDir();
  WriteFile(InstallDir() + "Wrong.plr", std::string("PLC3") + std::string(80, 'x'));
  const CPlayerCharacter pcBefore = Sample();
  // a whole file cut short: its strings are there, its appearance bytes are not
  CPlayerCharacter pcOther("Other");
  pcOther.Save_t(Fnm("Whole.plr"));
  const std::string strWhole = streamtest::ReadFile(InstallDir() + "Whole.plr");
  // With only the last byte gone, the load fails after name, team and GUID could already be read,
  // which would expose a loader that fills the character as it goes.
  WriteFile(InstallDir() + "Short.plr", strWhole.substr(0, strWhole.size() - 1));
  for (const char *strFile : {"Wrong.plr", "Missing.plr", "Short.plr"}) {
    // A fresh copy for each file keeps one failed load from affecting the next check.
    CPlayerCharacter pc = pcBefore;
    EXPECT_NE(Thrown([&] { pc.Load_t(Fnm(strFile)); }), "") << strFile;
    ExpectSame(pc, pcBefore);
  }
}

}  // namespace

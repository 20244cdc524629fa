// The enemy counter, fed by triggers, and the music holder's pointer to it that the HUD's bar
// follows; and the enemy marker's route links.

#include "../Support/GameSession.h"

#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Enemies/EnemyCounter.h>
#include <Felmor/Enemies/EnemyMarker.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace enemycountertests {

using namespace felmortest;

namespace {

const ULONG EC_NAME = 0x15302, EC_COUNT_START = 0x15304, EC_COUNT = 0x15305;
const ULONG HOLDER_COUNTER = 0xDE66;
const ULONG MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02;

class CounterTest : public GameTest {
protected:
  CEntity *m_penHolder = NULL;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  void MusicHolder(void)
  {
    m_penHolder = Create("MusicHolder");
    m_penHolder->Initialize(EVoid());
  }
  // A started counter of "Count start" 10, past its start-up wait.
  CEntity *Counter(void)
  {
    CEntity *pen = Create("EnemyCounter");
    Property<INDEX>(pen, EC_COUNT_START) = 10;
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  CEntity *Bar(void) { return Property<CEntityPointer>(m_penHolder, HOLDER_COUNTER); }
  void Deliver(CEntity *pen, const CEntityEvent &ee)
  {
    Send(pen, ee);
    Tick();
  }
};

TEST_F(CounterTest, Records)
{
  EXPECT_EQ(CEnemyCounter_DLLClass.dec_iID, 339);
  EXPECT_STREQ(CEnemyCounter_DLLClass.dec_strName, "EnemyCounter");
  EXPECT_STREQ(CEnemyCounter_DLLClass.dec_strThumbnail, "Thumbnails\\Counter.tbn");
  EXPECT_EQ(CEnemyCounter_DLLClass.dec_ctHandlers, 5);
  ASSERT_EQ(CEnemyCounter_DLLClass.dec_ctComponents, 3);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(CEnemyCounter_DLLClass.dec_aecComponents[i].ec_slID, (SLONG)(0x15300 + i));
  }
  using P = CEntityProperty;
  CEntity *pen = Create("EnemyCounter");
  ExpectPropertyTable(pen, {{1, P::EPT_ENTITYPTR, "", 0}, {2, P::EPT_STRING, "Name", 'N'},
                            {4, P::EPT_INDEX, "Count start", 'A'}, {5, P::EPT_INDEX, "", 0}});
  EXPECT_EQ(Property<CTString>(pen, EC_NAME), "");
  EXPECT_EQ(Property<INDEX>(pen, EC_COUNT_START), 100);
  EXPECT_EQ(Property<INDEX>(pen, EC_COUNT), -1);
  EXPECT_TRUE(pen->IsTargetable());
  Property<CTString>(pen, EC_NAME) = "Arena";
  EXPECT_STREQ(pen->GetName().str_String, "Arena");

  EXPECT_EQ(CEnemyMarker_DLLClass.dec_iID, 302);
  EXPECT_STREQ(CEnemyMarker_DLLClass.dec_strName, "Enemy Marker");
  EXPECT_EQ(CEnemyMarker_DLLClass.dec_ctHandlers, 1);
  EXPECT_EQ(CEnemyMarker_DLLClass.dec_ctProperties, 10);
}

// Triggers alone: the first starts the count, which goes 9, 8, ... 0 while the music holder
// points at the counter; at 0 it lets go, and later triggers change nothing.
TEST_F(CounterTest, TriggersCountDown)
{
  MusicHolder();
  CEntity *pen = Counter();
  EXPECT_EQ(Property<INDEX>(pen, EC_COUNT), -1);
  EXPECT_EQ(Bar(), nullptr);
  for (INDEX iWanted = 9; iWanted >= 0; iWanted--) {
    Deliver(pen, ETrigger());
    EXPECT_EQ(Property<INDEX>(pen, EC_COUNT), iWanted);
    EXPECT_EQ(Bar(), iWanted > 0 ? pen : nullptr) << iWanted;
  }
  Deliver(pen, ETrigger());
  Deliver(pen, ETrigger());
  EXPECT_EQ(Property<INDEX>(pen, EC_COUNT), 0);
  EXPECT_EQ(Bar(), nullptr);
}

// Without an entity named "MusicHolder" the counter never starts, whatever arrives.
TEST_F(CounterTest, WithoutAMusicHolder)
{
  CEntity *pen = Counter();
  for (const CEntityEvent *pee : std::vector<const CEntityEvent *>{new ETrigger, new EStart, new ETrigger, new EStop}) {
    Deliver(pen, *pee);
    EXPECT_EQ(Property<INDEX>(pen, EC_COUNT), -1) << pee->ee_slEvent;
    delete pee;
  }
}

// EStop ends a count at once; a second counter that starts takes the bar over, and a late
// trigger or EStop of the first one, which stops it again, lets the holder go of the second.
TEST_F(CounterTest, StopsAndASecondCounter)
{
  MusicHolder();
  CEntity *penFirst = Counter();
  Deliver(penFirst, ETrigger());
  Deliver(penFirst, ETrigger());
  EXPECT_EQ(Property<INDEX>(penFirst, EC_COUNT), 8);
  Deliver(penFirst, EStop());
  EXPECT_EQ(Property<INDEX>(penFirst, EC_COUNT), 0);
  EXPECT_EQ(Bar(), nullptr);

  Deliver(penFirst, EStart());
  EXPECT_EQ(Property<INDEX>(penFirst, EC_COUNT), 10);
  EXPECT_EQ(Bar(), penFirst);
  CEntity *penSecond = Counter();
  Deliver(penSecond, EStart());
  EXPECT_EQ(Bar(), penSecond);
  Deliver(penFirst, EStop());
  EXPECT_EQ(Bar(), nullptr);
  Deliver(penSecond, EStart());
  Deliver(penFirst, ETrigger());
  EXPECT_EQ(Property<INDEX>(penFirst, EC_COUNT), 0);
  EXPECT_EQ(Bar(), nullptr);
  Deliver(penSecond, EStart());
  Deliver(penSecond, ETrigger());
  EXPECT_EQ(Property<INDEX>(penSecond, EC_COUNT), 9);
  EXPECT_EQ(Bar(), penSecond);
  Deliver(penSecond, EStop());
  EXPECT_EQ(Bar(), nullptr);
}

// An enemy marker with the base's name takes its own when the level starts; routes of enemy
// markers go through "Target" and only to enemy markers; the editor extends them with enemy markers.
TEST_F(CounterTest, EnemyMarkerRoutes)
{
  CEntity *pen = Create("EnemyMarker");
  EXPECT_EQ(Property<CTString>(pen, MARKER_NAME), "Marker");
  pen->Initialize(EVoid());
  EXPECT_EQ(Property<CTString>(pen, MARKER_NAME), "Enemy Marker");

  const SLONG slTarget = PropertyForID(pen, MARKER_TARGET)->ep_slOffset;
  EXPECT_EQ(TargetAnswers(pen, slTarget, Probe(), "Enemy Marker"), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slTarget, Probe(), "Marker"), (std::vector<BOOL>{FALSE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slTarget, Probe(), "Grunt"), (std::vector<BOOL>{FALSE, FALSE, FALSE, FALSE}));
  EXPECT_TRUE(pen->IsTargetValid(slTarget, Create("EnemyMarker")));
  EXPECT_FALSE(pen->IsTargetValid(slTarget, Create("Marker")));

  CTString strProperty;
  CTFileName fnmClass;
  EXPECT_TRUE(pen->MovesByTargetedRoute(strProperty));
  EXPECT_STREQ(strProperty.str_String, "Target");
  strProperty = "";
  EXPECT_TRUE(pen->DropsMarker(fnmClass, strProperty));
  EXPECT_STREQ(fnmClass.str_String, CTFileName::convertFromWin32("Classes\\EnemyMarker.ecl"));
  EXPECT_STREQ(strProperty.str_String, "Target");
}

}  // namespace

}  // namespace enemycountertests

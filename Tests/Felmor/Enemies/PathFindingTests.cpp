// The search over navigation markers: the first marker to follow, the next one on the shortest
// way over links to the marker nearest the target, and the ends of following; only markers of
// the sectors the enemy is in count, and no search node outlives a search.

#include "../Support/GameSession.h"

#include <Engine/Entities/Entity.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/NavigationMarker.h>

#include <map>
#include <string>

using namespace felmortest;

namespace {

ULONG NM(INDEX n) { return (704UL << 8) + n; }

class PathFindingTest : public GameTest {
protected:
  std::map<std::string, CNavigationMarker *> m_mapMarkers;
  CEntity *m_penEnemy = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    // two rooms apart: the enemy stands in the first
    Hall(FLOATaabbox3D(FLOAT3D(-10, 0, -10), FLOAT3D(40, 10, 10)));
    Hall(FLOATaabbox3D(FLOAT3D(100, 0, -10), FLOAT3D(140, 10, 10)));
    m_penEnemy = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(0, 0.1f, 0), ANGLE3D(0, 0, 0)));
    m_penEnemy->Initialize(EVoid());
    m_penEnemy->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
    m_penEnemy->FindSectorsAroundEntity();
  }
  // Markers by name at x along the first room (or wherever), each linked to the named ones in
  // slot order ("" an empty slot); started once all exist, which links them back.
  void Markers(const std::vector<std::pair<std::string, FLOAT3D>> &aMarkers,
               const std::map<std::string, std::vector<std::string>> &mapLinks)
  {
    for (const auto &m : aMarkers) {
      CNavigationMarker *pnm = (CNavigationMarker *)Create("NavigationMarker", CPlacement3D(m.second, ANGLE3D(0, 0, 0)));
      pnm->m_strName = m.first.c_str();
      m_mapMarkers[m.first] = pnm;
    }
    for (const auto &l : mapLinks) {
      for (size_t i = 0; i < l.second.size(); i++) {
        if (l.second[i] != "") {
          Property<CEntityPointer>(m_mapMarkers[l.first], NM(100 + (INDEX)i)) = m_mapMarkers[l.second[i]];
        }
      }
    }
    for (const auto &m : aMarkers) {
      m_mapMarkers[m.first]->Initialize(EVoid());
    }
  }
  // The name of the next marker from the one reached towards the target; "" for none, when the
  // path is the enemy's own position.
  std::string Next(const std::string &strReached, const FLOAT3D &vTarget)
  {
    CEntity *penMarker = strReached == "" ? nullptr : m_mapMarkers[strReached];
    const FLOAT3D vSrc = m_penEnemy->GetPlacement().pl_vPosition;
    FLOAT3D vPath(-1, -1, -1);
    PATH_FindNextMarker(m_penEnemy, vSrc, vTarget, penMarker, vPath);
    ExpectNoNodes();
    if (penMarker == nullptr) {
      EXPECT_EQ(vPath, vSrc);
      return "";
    }
    EXPECT_EQ(vPath, penMarker->GetPlacement().pl_vPosition);
    return penMarker->GetName().str_String;
  }
  void ExpectNoNodes(void)
  {
    for (const auto &m : m_mapMarkers) {
      EXPECT_EQ(m.second->m_ppnNode, nullptr) << m.first;
    }
  }
};

TEST_F(PathFindingTest, AChainIsFollowedToItsEnd)
{
  ASSERT_FALSE(m_penEnemy->en_rdSectors.IsEmpty());
  Markers({{"A", FLOAT3D(0, 0.5f, 0)}, {"B", FLOAT3D(10, 0.5f, 0)}, {"C", FLOAT3D(20, 0.5f, 0)}},
          {{"A", {"B"}}, {"B", {"C"}}});
  const FLOAT3D vTarget(21, 0, 1);
  CEntity *penFirst = nullptr;
  FLOAT3D vPath;
  PATH_FindFirstMarker(m_penEnemy, m_penEnemy->GetPlacement().pl_vPosition, vTarget, penFirst, vPath);
  ASSERT_EQ(penFirst, m_mapMarkers["A"]);
  EXPECT_EQ(vPath, FLOAT3D(0, 0.5f, 0));
  EXPECT_EQ(Next("A", vTarget), "B");
  EXPECT_EQ(Next("B", vTarget), "C");
  EXPECT_EQ(Next("C", vTarget), "");
  // back the other way over the links made two-way
  EXPECT_EQ(Next("C", FLOAT3D(0, 0, 0)), "B");

  // both ends nearest the same marker: nothing to follow
  penFirst = m_mapMarkers["C"];
  PATH_FindFirstMarker(m_penEnemy, FLOAT3D(1, 0, 0), FLOAT3D(-1, 0, 0), penFirst, vPath);
  EXPECT_EQ(penFirst, nullptr);
  EXPECT_EQ(vPath, FLOAT3D(1, 0, 0));

  EXPECT_STREQ(m_mapMarkers["A"]->GetPathNode()->GetName().str_String, "A");
  EXPECT_EQ(m_mapMarkers["A"]->GetPathNode()->GetLink(0), m_mapMarkers["B"]->GetPathNode());
  EXPECT_EQ(m_mapMarkers["A"]->GetPathNode()->GetLink(1), nullptr);
  EXPECT_FLOAT_EQ(NodeDistance(m_mapMarkers["A"]->GetPathNode(), m_mapMarkers["B"]->GetPathNode()), 10.0f);
  delete m_mapMarkers["A"]->GetPathNode();
  delete m_mapMarkers["B"]->GetPathNode();
  CPathNode pnNone(nullptr);
  EXPECT_STREQ(pnNone.GetName().str_String, "<none>");
  EXPECT_EQ(&pnNone.GetName(), &CPathNode(nullptr).GetName());
}

// Of two routes the shorter one's first marker; a link after an empty slot is never followed;
// an unreachable goal ends the following with every node gone.
TEST_F(PathFindingTest, ShortestRouteOverTheLinksThatCount)
{
  // S to G: over P and Q (5 + 5 + 5 = about 15) or over the one far marker R (about 40)
  Markers({{"S", FLOAT3D(0, 0.5f, 0)},
           {"P", FLOAT3D(5, 0.5f, 0)},
           {"Q", FLOAT3D(10, 0.5f, 0)},
           {"G", FLOAT3D(15, 0.5f, 0)},
           {"R", FLOAT3D(7.5f, 0.5f, 9)},
           {"X", FLOAT3D(30, 0.5f, 0)},
           {"Y", FLOAT3D(35, 0.5f, 0)},
           {"E", FLOAT3D(20, 0.5f, -6)},
           {"U1", FLOAT3D(25, 0.5f, -3)},
           {"U2", FLOAT3D(25, 0.5f, -9)},
           {"F", FLOAT3D(30, 0.5f, -6)}},
          {{"S", {"R", "P"}}, {"P", {"Q"}}, {"Q", {"G"}}, {"R", {"G"}}, {"E", {"U1", "U2"}}, {"U1", {"F"}},
           {"U2", {"F"}}});
  EXPECT_EQ(Next("S", FLOAT3D(15, 0, 0)), "P");
  // two routes alike to the bit: the later link stands first among equal keys and is kept
  EXPECT_EQ(Next("E", FLOAT3D(30, 0, -6)), "U2");
  // X names Y only in slot 2, so neither reaches the other
  Property<CEntityPointer>(m_mapMarkers["X"], NM(102)) = m_mapMarkers["Y"];
  EXPECT_EQ(Next("X", FLOAT3D(35, 0, 0)), "");
  // G is not linked to X at all
  EXPECT_EQ(Next("S", FLOAT3D(30, 0, 0)), "");
  // nearest the marker just reached: at once
  EXPECT_EQ(Next("G", FLOAT3D(16, 0, 0)), "");
}

// A marker of another room, however near the target, is not a goal; a saved marker that is
// none ends the following.
TEST_F(PathFindingTest, OnlyMarkersOfTheEnemysSectors)
{
  Markers({{"A", FLOAT3D(0, 0.5f, 0)}, {"B", FLOAT3D(30, 0.5f, 0)}, {"Far", FLOAT3D(110, 0.5f, 0)}},
          {{"A", {"B"}}, {"B", {"Far"}}});
  EXPECT_EQ(Next("A", FLOAT3D(111, 0, 0)), "B");
  EXPECT_EQ(Next("B", FLOAT3D(111, 0, 0)), "");

  CEntity *penMarker = Probe();
  FLOAT3D vPath;
  PATH_FindNextMarker(m_penEnemy, FLOAT3D(1, 2, 3), FLOAT3D(30, 0, 0), penMarker, vPath);
  EXPECT_EQ(penMarker, nullptr);
  EXPECT_EQ(vPath, FLOAT3D(1, 2, 3));
  EXPECT_EQ(Next("", FLOAT3D(30, 0, 0)), "");

  // an enemy in no sector finds no marker
  CEntity *penNowhere = Probe(CPlacement3D(FLOAT3D(0, 0.5f, 0), ANGLE3D(0, 0, 0)));
  penMarker = m_mapMarkers["A"];
  PATH_FindFirstMarker(penNowhere, FLOAT3D(0, 0, 0), FLOAT3D(30, 0, 0), penMarker, vPath);
  EXPECT_EQ(penMarker, nullptr);
}

}  // namespace

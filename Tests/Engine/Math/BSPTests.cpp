#include <Engine/Math/BSP.h>
#include <Engine/Math/ObjectSector.h>
#include "../Base/StreamTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

#include <pthread.h>

typedef BSPPolygon<double, 3> DPolygon;
typedef BSPEdge<double, 3> DEdge;
typedef BSPTree<double, 3> DTree;
typedef BSPCutter<double, 3> DCutter;

static const double EPSILON = 1.0 / 16384.0;

// A polygon whose edges run around its normal by the right-hand rule. Edge tags are the
// polygon tag × 100 plus 1, 2, ...: like the addresses callers use, they never repeat a plane tag.
template<class Type = double>
static void AddPolygon(CDynamicArray<BSPPolygon<Type, 3>> &abpo, const Vector<Type, 3> &vNormal, Type tDistance,
                       const std::vector<Vector<Type, 3>> &avVertices, size_t ulTag)
{
  BSPPolygon<Type, 3> &bpo = *abpo.New(1);
  bpo.Plane<Type, 3>::operator=(Plane<Type, 3>(vNormal, tDistance));
  bpo.bspp_ulPlaneTag = ulTag;
  for (size_t i = 0; i < avVertices.size(); i++) {
    bpo.AddEdge(avVertices[i], avVertices[(i + 1) % avVertices.size()], ulTag * 100 + i + 1);
  }
}

// The square ±1 in the plane y = h, its normal up or down.
template<class Type = double>
static void AddFloor(CDynamicArray<BSPPolygon<Type, 3>> &abpo, Type h, BOOL bUp, size_t ulTag)
{
  typedef Vector<Type, 3> V;
  std::vector<V> av = {V(-1, h, -1), V(-1, h, 1), V(1, h, 1), V(1, h, -1)};
  if (!bUp) {
    av = {V(-1, h, -1), V(1, h, -1), V(1, h, 1), V(-1, h, 1)};
  }
  AddPolygon<Type>(abpo, V(0, bUp ? 1 : -1, 0), bUp ? h : -h, av, ulTag);
}

// The cube ±1 as six polygons facing inwards, tags 1 to 6, the face at x = −1 first.
template<class Type = double>
static void AddCube(CDynamicArray<BSPPolygon<Type, 3>> &abpo)
{
  typedef Vector<Type, 3> V;
  for (int iAxis = 0; iAxis < 3; iAxis++) {
    for (int iSide = -1; iSide <= 1; iSide += 2) {
      V vNormal;
      vNormal.vector[iAxis] = Type(-iSide);
      // two axes spanning the face, ordered so that vU × vV points along the normal
      V vU, vV;
      vU.vector[(iAxis + 1) % 3] = 1;
      vV = vNormal * vU;
      std::vector<V> av;
      const V vCenter = vNormal * Type(-1);
      for (int i = 0; i < 4; i++) {
        const Type su = (i == 0 || i == 3) ? -1 : 1, sv = (i < 2) ? -1 : 1;
        av.push_back(vCenter + vU * su + vV * sv);
      }
      AddPolygon<Type>(abpo, vNormal, Type(-1), av, abpo.Count() + 1);
    }
  }
}

static std::vector<UBYTE> Written(DTree &bt)
{
  CTMemoryStream strm;
  bt.Write_t(strm);
  std::vector<UBYTE> aub(strm.GetStreamSize());
  strm.SetPos_t(0);
  strm.Read_t(aub.data(), (SLONG)aub.size());
  return aub;
}

class BSP : public ::testing::Test {
protected:
  void SetUp(void) override
  {
    streamtest::EnableStreamsOnce();
    mth_fCSGEpsilon = 1.0f;
  }
  void TearDown(void) override
  {
    mth_fCSGEpsilon = 1.0f;
  }
};

TEST_F(BSP, OnePolygonSplitsSpaceIntoInsideInFrontAndOutsideBehind)
{
  CDynamicArray<DPolygon> abpo;
  AddFloor(abpo, 0.0, TRUE, 7);
  DTree bt(abpo);
  EXPECT_EQ(abpo.Count(), 0);   // consumed
  ASSERT_EQ(bt.bt_abnNodes.Count(), 3);
  EXPECT_EQ(bt.bt_pbnRoot, &bt.bt_abnNodes[0]);
  EXPECT_EQ(bt.bt_pbnRoot->bn_ulPlaneTag, 7u);
  EXPECT_EQ(bt.bt_pbnRoot->bn_pbnFront->bn_bnlLocation, BSPLOC_INSIDE);
  EXPECT_EQ(bt.bt_pbnRoot->bn_pbnBack->bn_bnlLocation, BSPLOC_OUTSIDE);

  struct { double y, r; FLOAT fResult; } aCases[] = {
    {1.0, 0.5, +1}, {-1.0, 0.5, -1}, {0.0, 0.5, 0}, {0.5, 0.5, 0},   // touching counts as crossing
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(bt.TestSphere(DOUBLE3D(3, c.y, 3), c.r), c.fResult) << c.y << " " << c.r;
  }
}

TEST_F(BSP, PolygonsWithTheSplittersTagReachNeitherSide)
{
  CDynamicArray<DPolygon> abpo;
  AddFloor(abpo, 0.0, TRUE, 7);
  AddFloor(abpo, 5.0, FALSE, 7);   // a ceiling, but a piece of the same source
  DTree bt(abpo);
  EXPECT_EQ(bt.bt_abnNodes.Count(), 3);
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 10, 0), 0.5), +1.0f);
}

TEST_F(BSP, CubeTreeAnswersQueriesAndSurvivesItsStoredForm)
{
  CDynamicArray<DPolygon> abpo;
  AddCube(abpo);
  DTree bt(abpo);
  ASSERT_EQ(bt.bt_abnNodes.Count(), 13);
  // the root, then its back subtree (one outside leaf), then its front subtree
  EXPECT_EQ(bt.bt_pbnRoot->bn_pbnBack, &bt.bt_abnNodes[1]);
  EXPECT_EQ(bt.bt_pbnRoot->bn_pbnFront, &bt.bt_abnNodes[2]);

  FLOATmatrix3D mTurned;
  MakeRotationMatrix(mTurned, ANGLE3D(45, 0, 0));
  const DOUBLEmatrix3D mdTurned(mTurned);
  const DOUBLEaabbox3D boxSmall(DOUBLE3D(-0.2, -0.2, -0.2), DOUBLE3D(0.2, 0.2, 0.2));
  auto ExpectAnswers = [&](const DTree &btTested) {
    EXPECT_EQ(btTested.TestSphere(DOUBLE3D(0.5, -0.5, 0.2), 0.4), +1.0f);
    EXPECT_EQ(btTested.TestSphere(DOUBLE3D(1.5, 0, 0), 0.4), -1.0f);
    EXPECT_EQ(btTested.TestSphere(DOUBLE3D(3, 3, 3), 0.4), -1.0f);
    EXPECT_EQ(btTested.TestSphere(DOUBLE3D(1, 0, 0), 0.4), 0.0f);
    EXPECT_EQ(btTested.TestBox(DOUBLEobbox3D(boxSmall, DOUBLE3D(0.7, 0, 0), mdTurned)), +1.0f);  // reaches 0.98
    EXPECT_EQ(btTested.TestBox(DOUBLEobbox3D(boxSmall, DOUBLE3D(0.8, 0, 0), mdTurned)), 0.0f);   // reaches 1.08
    EXPECT_EQ(btTested.TestBox(DOUBLEobbox3D(boxSmall, DOUBLE3D(1.5, 0, 0), mdTurned)), -1.0f);
    double tMin, tMax;
    btTested.FindLineMinMax(DOUBLE3D(-2, 0.5, 0), DOUBLE3D(2, 0.5, 0), tMin, tMax);
    EXPECT_DOUBLE_EQ(tMin, 0.25);
    EXPECT_DOUBLE_EQ(tMax, 0.75);
    btTested.FindLineMinMax(DOUBLE3D(0, 0, 0), DOUBLE3D(0, 4, 0), tMin, tMax);
    EXPECT_DOUBLE_EQ(tMin, 0.0);
    EXPECT_DOUBLE_EQ(tMax, 0.25);
    btTested.FindLineMinMax(DOUBLE3D(-2, 5, 0), DOUBLE3D(2, 5, 0), tMin, tMax);
    EXPECT_EQ(tMin, 1e308);
    EXPECT_EQ(tMax, -1e308);
  };
  ExpectAnswers(bt);

  const std::vector<UBYTE> aub = Written(bt);
  ASSERT_EQ(aub.size(), 4u + 4 + 4 + 13 * 48 + 4);
  SLONG slSize;
  memcpy(&slSize, &aub[4], 4);
  EXPECT_EQ(slSize, 628);
  EXPECT_EQ(memcmp(&aub[aub.size() - 4], "BSPE", 4), 0);

  CTMemoryStream strm(const_cast<UBYTE *>(aub.data()), (SLONG)aub.size());
  DTree btRead;
  btRead.Read_t(strm);
  EXPECT_EQ(btRead.bt_abnNodes.Count(), 13);
  ExpectAnswers(btRead);
  EXPECT_EQ(Written(btRead), aub);
}

TEST_F(BSP, CopiedSubtreesCompactLikeBuiltOnes)
{
  CDynamicArray<DPolygon> abpo;
  AddCube(abpo);
  DTree bt(abpo);
  // a linked copy of the compacted tree, compacted again, is the same tree in the same order
  DTree btCopy;
  btCopy.bt_pbnRoot = new BSPNode<double, 3>(*bt.bt_pbnRoot);
  EXPECT_EQ(DTree::CountNodes(btCopy.bt_pbnRoot), 13);
  EXPECT_EQ(btCopy.TestSphere(DOUBLE3D(0, 0, 0), 0.5), +1.0f);
  btCopy.MoveNodesToArray();
  EXPECT_EQ(btCopy.bt_pbnRoot, &btCopy.bt_abnNodes[0]);
  EXPECT_EQ(Written(btCopy), Written(bt));
}

TEST_F(BSP, EmptyTreesAreEmptyEverywhere)
{
  CDynamicArray<DPolygon> abpo;
  DTree bt(abpo);
  EXPECT_EQ(bt.bt_pbnRoot, nullptr);
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 0, 0), 1), 0.0f);
  double tMin, tMax;
  bt.FindLineMinMax(DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0), tMin, tMax);
  EXPECT_EQ(tMin, 1e308);
  EXPECT_EQ(tMax, -1e308);

  const std::vector<UBYTE> aub = Written(bt);
  EXPECT_EQ(aub.size(), 16u);
  CTMemoryStream strm(const_cast<UBYTE *>(aub.data()), (SLONG)aub.size());
  DTree btRead;
  btRead.Read_t(strm);
  EXPECT_EQ(btRead.bt_pbnRoot, nullptr);
}

TEST_F(BSP, FloatTreesStoreFourFloatPlanes)
{
  CDynamicArray<BSPPolygon<float, 3>> abpo;
  AddCube<float>(abpo);
  BSPTree<float, 3> bt(abpo);
  ASSERT_EQ(bt.bt_abnNodes.Count(), 13);
  CTMemoryStream strm;
  bt.Write_t(strm);
  EXPECT_EQ(strm.GetStreamSize(), 4 + 4 + 4 + 13 * 32 + 4);
  strm.SetPos_t(0);
  BSPTree<float, 3> btRead;
  btRead.Read_t(strm);
  EXPECT_EQ(btRead.TestSphere(Vector<float, 3>(0, 0, 0), 0.5f), +1.0f);
  EXPECT_EQ(btRead.TestSphere(Vector<float, 3>(0, 2, 0), 0.5f), -1.0f);
}

TEST_F(BSP, MalformedStreamsThrowAndLeaveTheTreeEmpty)
{
  CDynamicArray<DPolygon> abpo;
  AddFloor(abpo, 0.0, TRUE, 7);
  DTree bt(abpo);
  const std::vector<UBYTE> aubGood = Written(bt);   // 3 nodes: split, back leaf at 1, front leaf at 2
  typedef std::vector<UBYTE> Bytes;
  auto Put = [](Bytes &aub, size_t iOffset, SLONG sl) { memcpy(&aub[iOffset], &sl, 4); };
  auto Node = [](INDEX iNode, INDEX iField) { return size_t(12 + iNode * 48 + 32 + iField * 4); };
  enum { LOCATION = 0, FRONT = 1, BACK = 2 };
  auto Split = [&](Bytes &aub, INDEX iNode, INDEX iFront, INDEX iBack) {
    Put(aub, Node(iNode, LOCATION), BSPLOC_SPLIT);
    Put(aub, Node(iNode, FRONT), iFront);
    Put(aub, Node(iNode, BACK), iBack);
  };

  struct { const char *strCase; std::function<void(Bytes &)> pMangle; BOOL bOurMessage; } aCases[] = {
    {"negative count", [&](Bytes &aub) { Put(aub, 8, -1); Put(aub, 4, -48 + 4); }, TRUE},
    {"more nodes than bytes", [&](Bytes &aub) { Put(aub, 8, 4); Put(aub, 4, 4 * 48 + 4); }, TRUE},
    {"location 0", [&](Bytes &aub) { Put(aub, Node(1, LOCATION), 0); }, TRUE},
    {"location 4", [&](Bytes &aub) { Put(aub, Node(0, LOCATION), 4); }, TRUE},
    {"split node without front", [&](Bytes &aub) { Put(aub, Node(0, FRONT), -1); }, TRUE},
    {"split node without back", [&](Bytes &aub) { Put(aub, Node(0, BACK), -1); }, TRUE},
    {"leaf with a child", [&](Bytes &aub) { Put(aub, Node(1, FRONT), 2); }, TRUE},
    {"split node without children", [&](Bytes &aub) { Split(aub, 2, -1, -1); }, TRUE},
    {"child is the node itself", [&](Bytes &aub) { Put(aub, Node(0, FRONT), 0); }, TRUE},
    {"child before the node", [&](Bytes &aub) { Split(aub, 1, 0, 2); }, TRUE},
    {"child index n", [&](Bytes &aub) { Put(aub, Node(0, BACK), 3); }, TRUE},
    {"child index -2", [&](Bytes &aub) { Put(aub, Node(0, BACK), -2); }, TRUE},
    {"both children one node", [&](Bytes &aub) { Put(aub, Node(0, BACK), 2); }, TRUE},
    {"child of two parents", [&](Bytes &aub) { Split(aub, 0, 1, 2); Split(aub, 1, 2, 2); }, TRUE},
    {"no end ID", [&](Bytes &aub) { aub[aub.size() - 1] = 'F'; }, FALSE},
    {"truncated", [&](Bytes &aub) { aub.resize(aub.size() - 10); }, FALSE},
  };
  for (const auto &c : aCases) {
    Bytes aub = aubGood;
    c.pMangle(aub);
    CTMemoryStream strm(aub.data(), (SLONG)aub.size());
    DTree btRead;
    AddFloor(abpo, 1.0, TRUE, 1);
    btRead.Create(abpo);   // something to lose
    bool bThrown = false;
    try {
      btRead.Read_t(strm);
    } catch (const char *strError) {
      bThrown = true;
      if (c.bOurMessage) {
        EXPECT_STREQ(strError, "Invalid BSP tree in stream") << c.strCase;
      }
    }
    EXPECT_TRUE(bThrown) << c.strCase;
    EXPECT_EQ(btRead.bt_pbnRoot, nullptr) << c.strCase;
    EXPECT_EQ(btRead.bt_abnNodes.Count(), 0) << c.strCase;
  }

  // the version and the size are read and not checked
  for (SLONG slSize : {3 * 48 + 3, 3 * 48 + 5, -1}) {
    Bytes aub = aubGood;
    Put(aub, 0, 2);
    Put(aub, 4, slSize);
    CTMemoryStream strm(aub.data(), (SLONG)aub.size());
    DTree btRead;
    btRead.Read_t(strm);
    EXPECT_EQ(Written(btRead), aubGood) << slSize;
  }
}

TEST_F(BSP, SplittingHonoursTheEpsilonFromTheSetting)
{
  const DOUBLEplane3D plSplit(DOUBLE3D(0, 1, 0), 0.0);
  struct { double h; BOOL bUp; BOOL bCoplanar; INDEX ctFront, ctBack; } aCases[] = {
    {EPSILON * 0.9, TRUE, TRUE, 0, 0},
    {-EPSILON * 0.9, FALSE, TRUE, 0, 0},
    {EPSILON * 2, TRUE, FALSE, 4, 0},
    {-EPSILON * 2, FALSE, FALSE, 0, 4},
  };
  for (const auto &c : aCases) {
    CDynamicArray<DPolygon> abpo;
    AddFloor(abpo, c.h, c.bUp, 1);
    DPolygon bpoFront, bpoBack;
    EXPECT_EQ(DCutter::SplitPolygon(abpo[0], plSplit, 9, bpoFront, bpoBack), c.bCoplanar) << c.h;
    EXPECT_EQ(bpoFront.bspp_aedEdges.Count(), c.ctFront) << c.h;
    EXPECT_EQ(bpoBack.bspp_aedEdges.Count(), c.ctBack) << c.h;
  }

  // the setting scales the tolerance at once: 2ε is coplanar under a doubled setting
  mth_fCSGEpsilon = 2.5f;
  CDynamicArray<DPolygon> abpo;
  AddFloor(abpo, EPSILON * 2, TRUE, 1);
  DPolygon bpoFront, bpoBack;
  EXPECT_TRUE(DCutter::SplitPolygon(abpo[0], plSplit, 9, bpoFront, bpoBack));
}

TEST_F(BSP, EdgesCrossingOrTouchingThePlaneGoToTheirSides)
{
  const DOUBLEplane3D plSplit(DOUBLE3D(0, 1, 0), 0.0);
  DPolygon bpoFront, bpoBack;
  BSPVertexContainer<double, 3> bvcFront, bvcBack;
  bvcFront.Initialize(DOUBLE3D(0, 0, 1));
  bvcBack.Initialize(DOUBLE3D(0, 0, -1));

  // an end point at ε/2 lies on the plane: the edge stays whole on the other end's side
  DCutter::SplitEdge(DOUBLE3D(0, EPSILON / 2, 0), DOUBLE3D(0, 1, 0), 5, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  ASSERT_EQ(bpoFront.bspp_aedEdges.Count(), 1);
  EXPECT_EQ(bpoFront.bspp_aedEdges[0].bspe_vVertex0, DOUBLE3D(0, EPSILON / 2, 0));
  ASSERT_EQ(bvcFront.bvc_avVertices.Count(), 1);
  EXPECT_EQ(bvcBack.bvc_avVertices.Count(), 0);

  // a crossing edge is cut where it crosses, both halves keep its tag
  DCutter::SplitEdge(DOUBLE3D(1, -1, 0), DOUBLE3D(1, 3, 0), 6, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  ASSERT_EQ(bpoBack.bspp_aedEdges.Count(), 1);
  EXPECT_EQ(bpoBack.bspp_aedEdges[0].bspe_vVertex1, DOUBLE3D(1, 0, 0));
  EXPECT_EQ(bpoBack.bspp_aedEdges[0].bspe_ulEdgeTag, 6u);
  EXPECT_EQ(bpoFront.bspp_aedEdges[1].bspe_vVertex0, DOUBLE3D(1, 0, 0));
  EXPECT_EQ(bvcFront.bvc_avVertices.Count(), 2);
  EXPECT_EQ(bvcBack.bvc_avVertices.Count(), 1);

  // in the plane: along the cut direction to the front, against it to the back, across dropped
  DCutter::SplitEdge(DOUBLE3D(2, 0, 0), DOUBLE3D(2, 0, 1), 7, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  DCutter::SplitEdge(DOUBLE3D(3, 0, 1), DOUBLE3D(3, 0, 0), 8, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  DCutter::SplitEdge(DOUBLE3D(4, 0, 0), DOUBLE3D(5, 0, 0), 9, plSplit, bpoFront, bpoBack, bvcFront, bvcBack);
  EXPECT_EQ(bpoFront.bspp_aedEdges.Count(), 3);
  EXPECT_EQ(bpoBack.bspp_aedEdges.Count(), 2);
  EXPECT_EQ(bvcFront.bvc_avVertices.Count(), 4);
  EXPECT_EQ(bvcBack.bvc_avVertices.Count(), 3);

  // an odd vertex left in a container gets no partner
  CDynamicArray<DEdge> abed;
  bvcBack.Sort();
  bvcBack.CreateEdges(abed, 1);
  EXPECT_EQ(abed.Count(), 1);
  EXPECT_EQ(abed[0].bspe_vVertex0, DOUBLE3D(3, 0, 1));   // sorted along −z
}

TEST_F(BSP, TagsAboveThirtyTwoBitsStayAlive)
{
  // a polygon tag whose low 32 bits are 0, as an address may be
  const size_t ulTag = size_t(1) << 32;
  CDynamicArray<DPolygon> abpo;
  AddPolygon<double>(abpo, DOUBLE3D(0, 1, 0), 0.0,
                     {DOUBLE3D(-1, 0, -1), DOUBLE3D(-1, 0, 1), DOUBLE3D(1, 0, 1), DOUBLE3D(1, 0, -1)}, 3);
  DPolygon bpoFront, bpoBack;
  EXPECT_FALSE(DCutter::SplitPolygon(abpo[0], DOUBLEplane3D(DOUBLE3D(1, 0, 0), 0.0), ulTag, bpoFront, bpoBack));
  DEdge::OptimizeBSPEdges(bpoFront.bspp_aedEdges);
  ASSERT_EQ(bpoFront.bspp_aedEdges.Count(), 4);   // three pieces of the square and the closing edge
  EXPECT_EQ(bpoFront.bspp_aedEdges[3].bspe_ulEdgeTag, ulTag);

  // stored, such a tag keeps its low bits, 0; a polygon cut by the tree read back still gets
  // a live closing edge, and the tree writes back as it was read
  CDynamicArray<DPolygon> abpoFloor;
  AddFloor(abpoFloor, 0.0, TRUE, ulTag);
  DTree bt(abpoFloor);
  const std::vector<UBYTE> aub = Written(bt);
  CTMemoryStream strm(const_cast<UBYTE *>(aub.data()), (SLONG)aub.size());
  DTree btRead;
  btRead.Read_t(strm);
  EXPECT_EQ(Written(btRead), aub);
  CDynamicArray<DPolygon> abpoWall;
  AddPolygon<double>(abpoWall, DOUBLE3D(0, 0, 1), 0.0,
                     {DOUBLE3D(-1, -1, 0), DOUBLE3D(1, -1, 0), DOUBLE3D(1, 1, 0), DOUBLE3D(-1, 1, 0)}, 4);
  DCutter bc(abpoWall[0], *btRead.bt_pbnRoot);
  DEdge::OptimizeBSPEdges(bc.bc_aedInside);
  EXPECT_EQ(bc.bc_aedInside.Count(), 4);   // the upper half, closed along the floor
}

TEST_F(BSP, OptimizingJoinsChainsAndDropsCancellingEdges)
{
  const DOUBLE3D a(0, 0, 0), b(1, 0, 0), c(2, 0, 0);
  struct { std::vector<DEdge> abedIn; std::vector<DEdge> abedOut; } aCases[] = {
    {{DEdge(a, b, 1), DEdge(b, a, 1)}, {}},
    {{DEdge(a, b, 1), DEdge(b, c, 1)}, {DEdge(a, c, 1)}},
    {{DEdge(b, c, 1), DEdge(a, b, 1)}, {DEdge(a, c, 1)}},
    {{DEdge(a, b, 1), DEdge(b, a, 2)}, {DEdge(a, b, 1), DEdge(b, a, 2)}},
    {{DEdge(a, b, 1), DEdge(b, c, 2)}, {DEdge(a, b, 1), DEdge(b, c, 2)}},
    {{DEdge(a, a, 1), DEdge(b, c, 2)}, {DEdge(b, c, 2)}},
    {{DEdge(a, b, 1), DEdge(b, c, 1), DEdge(c, a, 1)}, {}},   // a closed chain collapses
  };
  for (size_t iCase = 0; iCase < ARRAYCOUNT(aCases); iCase++) {
    CDynamicArray<DEdge> abed;
    for (const DEdge &bed : aCases[iCase].abedIn) {
      *abed.New(1) = bed;
    }
    DEdge::OptimizeBSPEdges(abed);
    const std::vector<DEdge> &abedOut = aCases[iCase].abedOut;
    ASSERT_EQ(abed.Count(), (INDEX)abedOut.size()) << iCase;
    for (size_t i = 0; i < abedOut.size(); i++) {
      EXPECT_EQ(abed[i].bspe_vVertex0, abedOut[i].bspe_vVertex0) << iCase;
      EXPECT_EQ(abed[i].bspe_vVertex1, abedOut[i].bspe_vVertex1) << iCase;
      EXPECT_EQ(abed[i].bspe_ulEdgeTag, abedOut[i].bspe_ulEdgeTag) << iCase;
    }
  }
}

TEST_F(BSP, CutterSortsPiecesIntoInsideOutsideAndBothBorders)
{
  CDynamicArray<DPolygon> abpoTree;
  AddFloor(abpoTree, 0.0, TRUE, 7);
  DTree bt(abpoTree);

  struct { double h; BOOL bUp; INDEX ctIn, ctOut, ctBorderIn, ctBorderOut; } aCases[] = {
    {1.0, TRUE, 4, 0, 0, 0},
    {-1.0, FALSE, 0, 4, 0, 0},
    {0.0, TRUE, 0, 0, 4, 0},     // faces the way the tree plane does
    {0.0, FALSE, 0, 0, 0, 4},    // faces the other way
  };
  for (const auto &c : aCases) {
    CDynamicArray<DPolygon> abpo;
    AddFloor(abpo, c.h, c.bUp, 1);
    DCutter bc(abpo[0], *bt.bt_pbnRoot);
    EXPECT_EQ(bc.bc_aedInside.Count(), c.ctIn) << c.h << c.bUp;
    EXPECT_EQ(bc.bc_aedOutside.Count(), c.ctOut) << c.h << c.bUp;
    EXPECT_EQ(bc.bc_aedBorderFacingIn.Count(), c.ctBorderIn) << c.h << c.bUp;
    EXPECT_EQ(bc.bc_aedBorderFacingOut.Count(), c.ctBorderOut) << c.h << c.bUp;
  }

  // a wall through the cube's tree: the part inside, the parts beyond its faces outside
  CDynamicArray<DPolygon> abpoCube;
  AddCube(abpoCube);
  DTree btCube(abpoCube);
  CDynamicArray<DPolygon> abpo;
  AddPolygon<double>(abpo, DOUBLE3D(0, 0, 1), 0.0,
                     {DOUBLE3D(-3, -0.5, 0), DOUBLE3D(3, -0.5, 0), DOUBLE3D(3, 0.5, 0), DOUBLE3D(-3, 0.5, 0)}, 20);
  DCutter bc(abpo[0], *btCube.bt_pbnRoot);
  DEdge::OptimizeBSPEdges(bc.bc_aedInside);
  double dLength = 0;
  for (INDEX i = 0; i < bc.bc_aedInside.Count(); i++) {
    const DEdge &bed = bc.bc_aedInside[i];
    EXPECT_LE(std::abs(bed.bspe_vVertex0(1)), 1.0);
    dLength += (bed.bspe_vVertex1 - bed.bspe_vVertex0).Length();
  }
  EXPECT_DOUBLE_EQ(dLength, 6.0);   // the 2 × 1 rectangle inside
  EXPECT_GT(bc.bc_aedOutside.Count(), 0);
}

// A stored chain of ctSplits split nodes, all on the plane y = 0: each sends its back to an
// outside leaf and its front to the next split, the last front to an inside leaf.
static std::vector<UBYTE> StoredChain(INDEX ctSplits)
{
  const INDEX ctNodes = 2 * ctSplits + 1;
  CTMemoryStream strm;
  strm << INDEX(1) << SLONG(ctNodes * 48 + 4) << ctNodes;
  for (INDEX i = 0; i < ctNodes; i++) {
    const BOOL bSplit = i % 2 == 0 && i < ctNodes - 1;
    const double ad[4] = {0, bSplit ? 1.0 : 0.0, 0, 0};
    strm.Write_t(ad, sizeof(ad));
    const INDEX iLocation = bSplit ? BSPLOC_SPLIT : (i == ctNodes - 1 ? BSPLOC_INSIDE : BSPLOC_OUTSIDE);
    strm << iLocation << INDEX(bSplit ? i + 2 : -1) << INDEX(bSplit ? i + 1 : -1) << ULONG(bSplit ? i / 2 + 1 : 0);
  }
  strm.WriteID_t("BSPE");
  std::vector<UBYTE> aub(strm.GetStreamSize());
  strm.SetPos_t(0);
  strm.Read_t(aub.data(), (SLONG)aub.size());
  return aub;
}

// A world's sector can hold a tree of any depth (a convex sector's own is a chain as long as
// its polygons): a chain of 200,000 levels is read and walked whole, where walks recursing at
// each level overran the stack.
TEST_F(BSP, StoredChainsOfAnyDepthAreWalkedWhole)
{
  const INDEX ctSplits = 200000;
  const std::vector<UBYTE> aub = StoredChain(ctSplits);
  CTMemoryStream strm((void *)aub.data(), (SLONG)aub.size());
  DTree bt;
  bt.Read_t(strm);
  ASSERT_EQ(bt.bt_abnNodes.Count(), 2 * ctSplits + 1);
  // a sphere on the plane straddles every level; a box too
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 0, 0), 0.5), 0.0f);
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, -2, 0), 0.5), -1.0f);
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 2, 0), 0.5), 1.0f);
  EXPECT_EQ(bt.TestBox(DOUBLEobbox3D(DOUBLEaabbox3D(DOUBLE3D(-1, -1, -1), DOUBLE3D(1, 1, 1)))), 0.0f);
  EXPECT_EQ(bt.TestBox(DOUBLEobbox3D(DOUBLEaabbox3D(DOUBLE3D(-1, 1, -1), DOUBLE3D(1, 3, 1)))), 1.0f);
  double tMin, tMax;
  bt.FindLineMinMax(DOUBLE3D(0, -1, 0), DOUBLE3D(0, 1, 0), tMin, tMax);
  EXPECT_EQ(tMin, 0.5);
  EXPECT_EQ(tMax, 1.0);
  // a polygon across the plane descends every level, one on the plane every level's cutter
  CDynamicArray<DPolygon> abpo;
  AddPolygon(abpo, DOUBLE3D(1, 0, 0), 0.0,
             {DOUBLE3D(0, -1, -1), DOUBLE3D(0, -1, 1), DOUBLE3D(0, 1, 1), DOUBLE3D(0, 1, -1)}, 999999);
  AddFloor(abpo, 0.0, TRUE, 999998);
  DCutter bcAcross(abpo[0], *bt.bt_pbnRoot);
  EXPECT_GT(bcAcross.bc_aedInside.Count(), 0);
  EXPECT_GT(bcAcross.bc_aedOutside.Count(), 0);
  DCutter bcOnPlane(abpo[1], *bt.bt_pbnRoot);
  EXPECT_EQ(bcOnPlane.bc_aedInside.Count() + bcOnPlane.bc_aedOutside.Count(), 0);
}

// A prism of ctSides faces round the y axis, between y = -1 and y = 1, with both caps, every
// face turned inwards: a convex sector, whose tree is a chain as deep as its faces.
static void AddPrism(CDynamicArray<DPolygon> &abpo, INDEX ctSides)
{
  const double dRadius = 1000.0;
  const double dStep = 2.0 * M_PI / ctSides;
  std::vector<DOUBLE3D> avFloor, avCeiling;
  for (INDEX i = 0; i < ctSides; i++) {
    avFloor.push_back(DOUBLE3D(dRadius * cos(i * dStep), -1, dRadius * sin(i * dStep)));
    avCeiling.push_back(DOUBLE3D(dRadius * cos(i * dStep), 1, dRadius * sin(i * dStep)));
  }
  // corners in order round the normal: reversed when their turn points the other way
  auto Add = [&](const DOUBLE3D &vNormal, double dDistance, std::vector<DOUBLE3D> av) {
    if (((av[1] - av[0]) * (av[2] - av[1])) % vNormal < 0) {
      av = std::vector<DOUBLE3D>(av.rbegin(), av.rend());
    }
    AddPolygon(abpo, vNormal, dDistance, av, abpo.Count() + 1);
  };
  for (INDEX i = 0; i < ctSides; i++) {
    const INDEX j = (i + 1) % ctSides;
    const double dMiddle = (i + 0.5) * dStep;
    Add(DOUBLE3D(-cos(dMiddle), 0, -sin(dMiddle)), -dRadius * cos(dStep / 2),
        {avFloor[i], avFloor[j], avCeiling[j], avCeiling[i]});
  }
  Add(DOUBLE3D(0, 1, 0), -1, avFloor);
  Add(DOUBLE3D(0, -1, 0), -1, avCeiling);
}

// A convex sector of hundreds of faces is built, its linked nodes counted, compacted and freed
// with the work pending kept off the program's stack: here on a thread of 64 KB, which a call a
// level overran.
TEST_F(BSP, ChainsHundredsOfFacesDeepAreBuiltOnASmallStack)
{
  struct Build {
    INDEX ctNodes = 0;
    FLOAT fInside = 0, fOutside = 0;
    static void *Run(void *pv)
    {
      Build &b = *(Build *)pv;
      CDynamicArray<DPolygon> abpo;
      AddPrism(abpo, 600);
      DTree bt(abpo);
      b.ctNodes = bt.bt_abnNodes.Count();
      b.fInside = bt.TestSphere(DOUBLE3D(0, 0, 0), 0.5);
      b.fOutside = bt.TestSphere(DOUBLE3D(0, 0, 2000), 0.5);
      return NULL;
    }
  } b;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &Build::Run, &b), 0);
  pthread_join(thread, NULL);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(b.ctNodes, 2 * 602 + 1);
  EXPECT_EQ(b.fInside, +1.0f);
  EXPECT_EQ(b.fOutside, -1.0f);
}

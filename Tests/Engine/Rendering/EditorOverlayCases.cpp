// The editor's overlays over a rendered view and the selection on render, on the recording
// fake: the vertices and edges of a room and of blocks in it, field-brush edges, target arrows
// and model names, and the lasso masks and clicks that select vertices and entities while the
// view renders. Part of the renderer's test program.

#include "../../AddressSanitizer.h"
#include "../Brushes/RoomTestSupport.h"
#include "../Graphics/DrawPortTestSupport.h"
#include "../Math/ProjectionTestSupport.h"
#include "RendererTestSupport.h"

#include <Engine/Engine.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityPointer.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/SelectOnRender.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Templates/Selection.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using enttest::Property;
using gltest::_fgl;

// What the overlays drew, read back from the fake's log: 2D lines with their colour and
// whether they are dashed, and opaque fills (cleared rectangles) with theirs.
struct Line {
  INDEX i0, j0, i1, j1;
  COLOR col;
  bool bDashed;
};
struct Fill {
  INDEX i, j, w, h;
  COLOR col;
  bool operator==(const Fill &f) const { return i == f.i && j == f.j && w == f.w && h == f.h && col == f.col; }
};

std::vector<Line> DrawnLines(void)
{
  std::vector<Line> alines;
  COLOR col = 0;
  double adTex[2] = {0, 0}, adVertex0[2] = {0, 0};
  bool bFirst = true;
  for (const gltest::GLCall &call : _fgl.calls) {
    if (call.strName == "glColor4ubv") {
      col = COLOR(call.adArgs[0]) << 24 | COLOR(call.adArgs[1]) << 16 | COLOR(call.adArgs[2]) << 8 | COLOR(call.adArgs[3]);
    } else if (call.strName == "glTexCoord2f") {
      adTex[0] = call.adArgs[0];
    } else if (call.strName == "glVertex2f") {
      if (bFirst) {
        adVertex0[0] = call.adArgs[0];
        adVertex0[1] = call.adArgs[1];
      } else {
        // lines run through pixel centres; a pattern spans texture along the line
        alines.push_back(Line{INDEX(adVertex0[0] - 0.5), INDEX(adVertex0[1] - 0.5), INDEX(call.adArgs[0] - 0.5),
                              INDEX(call.adArgs[1] - 0.5), col, adTex[0] != 0});
      }
      bFirst = !bFirst;
    }
  }
  return alines;
}

// Fills of a port at the top left of a raster pixHeight high: the scissor counts rows upwards.
std::vector<Fill> DrawnFills(INDEX pixHeight)
{
  std::vector<Fill> afills;
  std::vector<double> adScissor, adColor;
  for (const gltest::GLCall &call : _fgl.calls) {
    if (call.strName == "glScissor") {
      adScissor = call.adArgs;
    } else if (call.strName == "glClearColor") {
      adColor = call.adArgs;
    } else if (call.strName == "glClear" && (ULONG(call.adArgs[0]) & GL_COLOR_BUFFER_BIT)) {
      COLOR col = 0;
      for (INDEX i = 0; i < 4; i++) {
        col = col << 8 | COLOR(std::lround(adColor[i] * 255));
      }
      const INDEX w = INDEX(adScissor[2]), h = INDEX(adScissor[3]);
      afills.push_back(Fill{INDEX(adScissor[0]), pixHeight - INDEX(adScissor[1]) - h, w, h, col});
    }
  }
  return afills;
}

template<class Item>
INDEX CountOf(const std::vector<Item> &aitems, const std::function<bool(const Item &)> &funTest)
{
  return INDEX(std::count_if(aitems.begin(), aitems.end(), funTest));
}

// A room seen from its middle on a port of 64 x 64 through a view of 90 degrees down -z. The
// room reaches from z 2 behind the viewer to its far wall at z -4, whose corners, at x and y
// of +-2.0625, fall on the pixel centres 15 and 48: corners (15, 15), (48, 15), (15, 48) and
// (48, 48). Polygons are not drawn, so the log holds only what the overlays draw.
class OverlayTest : public dptest::DrawPortTest {
protected:
  static constexpr FLOAT m_fHalf = 2.0625f;
  CWorld m_wo;
  CEntity *m_penHall = NULL;
  CEntity *m_penViewer = NULL;
  CBrushSector *m_pbscRoom = NULL;
  CViewPort *m_pvp = NULL;
  CAnyProjection3D m_apr;
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;
  CSelection<CBrushVertex, BVXF_SELECTED> m_selbvx;
  CSelection<CEntity, ENF_SELECTED> m_selen;
  CStaticStackArray<PIX2D> m_avpixLasso;

  void SetUp() override
  {
    dptest::DrawPortTest::SetUp();
    enttest::StartEntityParts();
    m_penHall = enttest::Create(m_wo, "Hall");
    m_penHall->Initialize(EVoid());
    m_pbscRoom = &roomtest::AddBox(m_penHall->en_pbrBrush, FLOAT3D(-m_fHalf, -m_fHalf, -4), FLOAT3D(m_fHalf, m_fHalf, 2));
    m_pbscRoom->bsc_ulEditorValue = 0x11111100;
    m_wo.wo_baBrushes->CalculateBoundingBoxes();
    m_penViewer = roomtest::NewEntity(m_wo, FLOAT3D(0, 0, 0));
    AddRelationPair(m_pbscRoom->bsc_rsEntities, m_penViewer->en_rdSectors);

    CPerspectiveProjection3D pr = prtest::Perspective90(64, 64, 0.1f);
    m_apr = pr;
    m_pvp = new CViewPort(64, 64, NULL);
    ASSERT_TRUE(Port().Lock());

    _wrpWorldRenderPrefs.wrp_ftPolygons = FT_NONE;
    _wrpWorldRenderPrefs.wrp_shtShadows = 0;
    _wrpWorldRenderPrefs.wrp_ftVertices = FT_NONE;
    _wrpWorldRenderPrefs.wrp_ftEdges = FT_NONE;
  }
  void TearDown() override
  {
    for (CRenderer &re : _areRenderers) {
      re.CleanupScanning();
      re.re_admDelayedModels.PopAll();
      re.re_cenDrawn.Clear();
    }
    _pselbvxtSelectOnRender = NULL;
    _pselenSelectOnRender = NULL;
    _pavpixSelectLasso = NULL;
    _bSelectAlternative = FALSE;
    EndSelectOnRender();
    m_selbvx.Clear();
    m_selen.Clear();
    _wrpWorldRenderPrefs = m_wrpSaved;
    Port().Unlock();
    delete m_pvp;
    m_wo.Clear();
    dptest::DrawPortTest::TearDown();
  }
  CDrawPort &Port(void) { return m_pvp->vp_Raster.ra_dpMain; }

  void Render(void)
  {
    _fgl.calls.clear();
    RenderView(m_wo, *m_penViewer, m_apr, Port());
  }
  // A brush of the test library, one box standing in the room, its sector coloured.
  CBrushSector &Brush(const char *strClass, const FLOAT3D &vMin, const FLOAT3D &vMax, COLOR colSector)
  {
    CEntity *pen = enttest::Create(m_wo, strClass);
    pen->Initialize(EVoid());
    CBrushSector &bsc = roomtest::AddBox(pen->en_pbrBrush, vMin, vMax, CTString(strClass) == "Field");
    bsc.bsc_ulEditorValue = colSector;
    pen->en_pbrBrush->CalculateBoundingBoxes();
    pen->en_rdSectors.Clear();
    AddRelationPair(m_pbscRoom->bsc_rsEntities, pen->en_rdSectors);
    return bsc;
  }
  CBrushVertex &RoomVertex(const FLOAT3D &v)
  {
    for (INDEX i = 0; i < m_pbscRoom->bsc_abvxVertices.Count(); i++) {
      if (m_pbscRoom->bsc_abvxVertices[i].bvx_vAbsolute == v) {
        return m_pbscRoom->bsc_abvxVertices[i];
      }
    }
    ADD_FAILURE() << "no room vertex there";
    return m_pbscRoom->bsc_abvxVertices[0];
  }
  void SetLasso(const std::vector<PIX2D> &avpix)
  {
    m_avpixLasso.PopAll();
    for (const PIX2D &vpix : avpix) {
      m_avpixLasso.Push() = vpix;
    }
    _pavpixSelectLasso = &m_avpixLasso;
  }
};

// ---------------------------------------------------------------- vertices and edges

// Only the far corners are seen where they are: the other ends of the side walls' edges are
// moved onto the near plane, and the near wall lies behind. Each corner belongs to three
// polygons and is marked once, in every render.
TEST_F(OverlayTest, EachVertexSeenGetsOneMarkerAndClippedEndsGetNone)
{
  _wrpWorldRenderPrefs.wrp_ftVertices = FT_FLAT;
  _wrpWorldRenderPrefs.wrp_colVertices = 0x12345600;
  _wrpWorldRenderPrefs.wrp_ftEdges = FT_FLAT;
  _wrpWorldRenderPrefs.wrp_colEdges = 0x65432100;
  for (INDEX iRender = 0; iRender < 2; iRender++) {
    Render();
    std::vector<Fill> afills = DrawnFills(64);
    std::sort(afills.begin(), afills.end(), [](const Fill &a, const Fill &b) { return a.j < b.j || (a.j == b.j && a.i < b.i); });
    const std::vector<Fill> afillsExpected = {
      {14, 14, 3, 3, 0x123456FF}, {47, 14, 3, 3, 0x123456FF}, {14, 47, 3, 3, 0x123456FF}, {47, 47, 3, 3, 0x123456FF}};
    EXPECT_EQ(afills, afillsExpected) << "render " << iRender;
    // the far wall's four edges, and three of each side wall: all facing, all solid; each of
    // the far wall's edges is drawn by it and by the side wall beside it
    const std::vector<Line> alines = DrawnLines();
    EXPECT_EQ(alines.size(), 16u);
    EXPECT_EQ(CountOf<Line>(alines, [](const Line &l) { return l.col == 0x654321FF && !l.bDashed; }), 16);
    EXPECT_EQ(CountOf<Line>(alines, [](const Line &l) {
                return (l.i0 == 15 || l.i0 == 48) && (l.j0 == 15 || l.j0 == 48) && (l.i1 == 15 || l.i1 == 48) &&
                       (l.j1 == 15 || l.j1 == 48);
              }), 8);
  }
  // nothing asked, nothing drawn
  _wrpWorldRenderPrefs.wrp_ftVertices = FT_NONE;
  _wrpWorldRenderPrefs.wrp_ftEdges = FT_NONE;
  Render();
  EXPECT_TRUE(DrawnLines().empty());
  EXPECT_TRUE(DrawnFills(64).empty());
}

// Each fill type gives the room's edges and markers their colour, always opaque.
TEST_F(OverlayTest, FillTypesColourEdgesAndVertices)
{
  std::map<COLOR, INDEX> mapWallLines;   // edges each wall draws, by its colour
  for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = m_pbscRoom->bsc_abpoPolygons[i];
    bpo.bpo_colColor = COLOR(0x10 * (i + 1)) << 24 | 0x0000AA00;
    const FLOAT fZMin = bpo.bpo_boxBoundingBox.Min()(3), fZMax = bpo.bpo_boxBoundingBox.Max()(3);
    mapWallLines[bpo.bpo_colColor | 0xFF] = fZMax == -4 ? 4 : (fZMin == 2 ? 0 : 3);
  }
  _wrpWorldRenderPrefs.wrp_colEdges = 0x00FF0000;
  _wrpWorldRenderPrefs.wrp_colVertices = 0x0000FF00;
  struct Case {
    INDEX ftFill;
    COLOR colFlat;   // the colour of every line or marker; 0 for each wall its own
    INDEX ctLines;
  } acases[] = {{FT_NONE, 0, 0}, {FT_FLAT, 0x00FF00FF, 16}, {FT_POLYGONCOLOR, 0, 16}, {FT_SECTORCOLOR, 0x111111FF, 16},
                {7, 0x000000FF, 16}};
  for (const Case &c : acases) {
    _wrpWorldRenderPrefs.wrp_ftEdges = c.ftFill;
    _wrpWorldRenderPrefs.wrp_ftVertices = FT_NONE;
    Render();
    const std::vector<Line> alines = DrawnLines();
    EXPECT_EQ(INDEX(alines.size()), c.ctLines) << c.ftFill;
    if (c.colFlat != 0) {
      EXPECT_EQ(CountOf<Line>(alines, [&](const Line &l) { return l.col == c.colFlat; }), c.ctLines) << c.ftFill;
    } else if (c.ctLines > 0) {
      std::map<COLOR, INDEX> mapLines;
      for (const auto &wall : mapWallLines) {
        mapLines[wall.first] = 0;
      }
      for (const Line &l : alines) {
        mapLines[l.col]++;
      }
      EXPECT_EQ(mapLines, mapWallLines);
    }
    // markers take the vertex colour by the same rules
    _wrpWorldRenderPrefs.wrp_ftEdges = FT_NONE;
    _wrpWorldRenderPrefs.wrp_ftVertices = c.ftFill;
    Render();
    const std::vector<Fill> afills = DrawnFills(64);
    EXPECT_EQ(afills.size(), c.ftFill == FT_NONE ? 0u : 4u) << c.ftFill;
    if (c.ftFill == FT_FLAT) {
      EXPECT_EQ(CountOf<Fill>(afills, [](const Fill &f) { return f.col == 0x0000FFFF; }), 4);
    }
  }
}

// A block below and right of the view shows its front, top and left faces: their edges are
// solid, but for the one along z nearest the view's axis, which spans 1.8 pixels each way and
// is left out by both its faces; the 12 edges of its back, bottom and right faces are dashed,
// and drawn only while hidden lines are; its corner hidden behind it is marked only then. A
// block of a hundredth of a unit covers no pixel: neither its edges nor its vertices show. A
// selected face shows its two triangles as well.
TEST_F(OverlayTest, FacingSetsThePatternHiddenLinesAddTheRestAndShortEdgesShowNothing)
{
  CBrushSector &bscBlock = Brush("Block", FLOAT3D(0.5f, -1.5f, -3.5f), FLOAT3D(1.5f, -0.5f, -2.5f), 0x22222200);
  Brush("Block", FLOAT3D(-1.5f, -1.5f, -3.5f), FLOAT3D(-1.49f, -1.49f, -3.49f), 0x33333300);
  _wrpWorldRenderPrefs.wrp_ftEdges = FT_SECTORCOLOR;
  _wrpWorldRenderPrefs.wrp_ftVertices = FT_SECTORCOLOR;
  auto BlockLines = [](bool bDashed) {
    return CountOf<Line>(DrawnLines(), [&](const Line &l) { return l.col == 0x222222FF && l.bDashed == bDashed; });
  };
  auto Markers = [](COLOR col) { return CountOf<Fill>(DrawnFills(64), [&](const Fill &f) { return f.col == col; }); };
  for (BOOL bHiddenLines : {TRUE, FALSE}) {
    _wrpWorldRenderPrefs.wrp_bHiddenLinesOn = bHiddenLines;
    Render();
    EXPECT_EQ(BlockLines(false), 10) << bHiddenLines;
    EXPECT_EQ(BlockLines(true), bHiddenLines ? 12 : 0);
    EXPECT_EQ(Markers(0x222222FF), bHiddenLines ? 8 : 7);
    EXPECT_EQ(CountOf<Line>(DrawnLines(), [](const Line &l) { return l.col == 0x333333FF; }), 0);
    EXPECT_EQ(Markers(0x333333FF), 0);
  }
  EXPECT_EQ(_ulLastUploadedPattern, 0xF0F0F0F0UL);

  CBrushPolygon *pbpoFront = NULL;
  for (INDEX i = 0; i < bscBlock.bsc_abpoPolygons.Count(); i++) {
    const FLOATaabbox3D &box = bscBlock.bsc_abpoPolygons[i].bpo_boxBoundingBox;
    if (box.Min()(3) == -2.5f && box.Max()(3) == -2.5f) {
      pbpoFront = &bscBlock.bsc_abpoPolygons[i];
    }
  }
  ASSERT_NE(pbpoFront, nullptr);
  ASSERT_EQ(pbpoFront->bpo_aiTriangleElements.Count(), 6);
  pbpoFront->bpo_ulFlags |= BPOF_SELECTED;
  Render();
  EXPECT_EQ(BlockLines(false), 10 + 6);
  pbpoFront->bpo_ulFlags &= ~BPOF_SELECTED;
}

// A field brush shows every edge in the edge colour, however short, and no vertices; a field
// behind the viewer is out of view and shows nothing.
TEST_F(OverlayTest, FieldBrushesShowAllTheirEdgesWhileShown)
{
  _wrpWorldRenderPrefs.wrp_colEdges = 0x00FF0000;
  struct Case {
    const char *strName;
    FLOAT3D vMin, vMax;
    BOOL bFieldsOn;
    INDEX ctLines;
  } acases[] = {
    {"in view", FLOAT3D(-1.5f, -1.5f, -3.5f), FLOAT3D(-0.5f, -0.5f, -2.5f), TRUE, 24},
    {"not shown", FLOAT3D(-1.5f, -1.5f, -3.5f), FLOAT3D(-0.5f, -0.5f, -2.5f), FALSE, 0},
    {"a hundredth of a unit", FLOAT3D(-1.5f, -1.5f, -3.5f), FLOAT3D(-1.49f, -1.49f, -3.49f), TRUE, 24},
    {"behind the viewer", FLOAT3D(-1.5f, -1.5f, 0.5f), FLOAT3D(-0.5f, -0.5f, 1.5f), TRUE, 0},
  };
  for (const Case &c : acases) {
    CBrushSector &bsc = Brush("Field", c.vMin, c.vMax, 0);
    _wrpWorldRenderPrefs.wrp_bFieldBrushesOn = c.bFieldsOn;
    Render();
    const std::vector<Line> alines = DrawnLines();
    EXPECT_EQ(INDEX(alines.size()), c.ctLines) << c.strName;
    EXPECT_EQ(CountOf<Line>(alines, [](const Line &l) { return l.col == 0x00FF00FF; }), c.ctLines) << c.strName;
    EXPECT_TRUE(DrawnFills(64).empty()) << c.strName;
    bsc.GetEntity()->en_ulFlags |= ENF_HIDDEN;
  }
}

// ---------------------------------------------------------------- selecting vertices

// The far top-left corner is drawn at (15, 15); the view's three polygons there offer it once.
TEST_F(OverlayTest, AClickNearAVertexTogglesItOncePerRenderAndMarksItSelected)
{
  _wrpWorldRenderPrefs.wrp_stSelection = ST_VERTICES;
  _pselbvxtSelectOnRender = &m_selbvx;
  CBrushVertex &bvxCorner = RoomVertex(FLOAT3D(-m_fHalf, m_fHalf, -4));
  // a vertex selected before is let go by a plain click
  CBrushVertex &bvxOther = RoomVertex(FLOAT3D(m_fHalf, -m_fHalf, -4));
  m_selbvx.Select(bvxOther);
  struct Case {
    PIX2D vpixClick;
    BOOL bAlternative;
    BOOL bSelected;
  } acases[] = {
    {PIX2D(20, 18), FALSE, TRUE},    // 5.8 pixels away
    {PIX2D(20, 18), FALSE, TRUE},    // the click deselects all, then takes it again
    {PIX2D(20, 18), TRUE, FALSE},    // the alternative keeps the selection and toggles
    {PIX2D(24, 15), FALSE, TRUE},    // 9 pixels
    {PIX2D(25, 15), FALSE, FALSE},   // 10 pixels
  };
  for (const Case &c : acases) {
    _vpixSelectNearPoint = c.vpixClick;
    _bSelectAlternative = c.bAlternative;
    Render();
    EXPECT_EQ(m_selbvx.IsSelected(bvxCorner) != 0, c.bSelected) << c.vpixClick(1) << c.bAlternative;
    EXPECT_EQ(m_selbvx.Count(), c.bSelected ? 1 : 0);
    EXPECT_FALSE(m_selbvx.IsSelected(bvxOther));
    const std::vector<Fill> afillsSelected = {{14, 14, 5, 5, 0x000000FF}};
    EXPECT_EQ(DrawnFills(64), c.bSelected ? afillsSelected : std::vector<Fill>()) << c.vpixClick(1);
    EXPECT_EQ(_pubLassoBuffer, nullptr);
  }
}

// A lasso over the left half of the port takes the two left corners; the alternative mode
// lets go of what it covers.
TEST_F(OverlayTest, ALassoSelectsTheVerticesDrawnInsideIt)
{
  _wrpWorldRenderPrefs.wrp_stSelection = ST_VERTICES;
  _pselbvxtSelectOnRender = &m_selbvx;
  SetLasso({PIX2D(2, 2), PIX2D(30, 2), PIX2D(30, 62), PIX2D(2, 62)});
  Render();
  EXPECT_EQ(m_selbvx.Count(), 2);
  EXPECT_TRUE(m_selbvx.IsSelected(RoomVertex(FLOAT3D(-m_fHalf, m_fHalf, -4))));
  EXPECT_TRUE(m_selbvx.IsSelected(RoomVertex(FLOAT3D(-m_fHalf, -m_fHalf, -4))));
  EXPECT_EQ(_pubLassoBuffer, nullptr);
  m_selbvx.Select(RoomVertex(FLOAT3D(m_fHalf, m_fHalf, -4)));
  _bSelectAlternative = TRUE;
  Render();
  EXPECT_EQ(m_selbvx.Count(), 1);
  EXPECT_TRUE(m_selbvx.IsSelected(RoomVertex(FLOAT3D(m_fHalf, m_fHalf, -4))));
}

// ---------------------------------------------------------------- selecting entities

// The block's box covers pixels 36 to 51 each way. Only a lasso holding all of it selects it;
// the alternative mode lets it go; a click never takes it.
TEST_F(OverlayTest, AnEntityIsSelectedOnlyWhollyInsideALasso)
{
  CEntity *penBlock = Brush("Block", FLOAT3D(0.5f, -1.5f, -3.5f), FLOAT3D(1.5f, -0.5f, -2.5f), 0).GetEntity();
  _pselenSelectOnRender = &m_selen;
  const std::vector<PIX2D> avpixAll = {PIX2D(1, 1), PIX2D(62, 1), PIX2D(62, 62), PIX2D(1, 62)};
  const std::vector<PIX2D> avpixPart = {PIX2D(1, 1), PIX2D(45, 1), PIX2D(45, 62), PIX2D(1, 62)};
  struct Case {
    const char *strName;
    const std::vector<PIX2D> *pavpixLasso;   // NULL: a click
    BOOL bAlternative;
    BOOL bSelectedBefore, bSelectedAfter;
  } acases[] = {
    {"partly inside", &avpixPart, FALSE, FALSE, FALSE},
    {"wholly inside", &avpixAll, FALSE, FALSE, TRUE},
    {"wholly inside, alternative", &avpixAll, TRUE, TRUE, FALSE},
    {"partly inside, alternative", &avpixPart, TRUE, TRUE, TRUE},
    {"a click on it", NULL, FALSE, FALSE, FALSE},
  };
  for (const Case &c : acases) {
    m_selen.Clear();
    if (c.bSelectedBefore) {
      m_selen.Select(*penBlock);
    }
    if (c.pavpixLasso != NULL) {
      SetLasso(*c.pavpixLasso);
    } else {
      _pavpixSelectLasso = NULL;
      _vpixSelectNearPoint = PIX2D(44, 44);
    }
    _bSelectAlternative = c.bAlternative;
    Render();
    EXPECT_EQ(m_selen.IsSelected(*penBlock) != 0, c.bSelectedAfter) << c.strName;
    EXPECT_EQ(m_selen.Count(), c.bSelectedAfter ? 1 : 0) << c.strName;
  }
}

// ---------------------------------------------------------------- lasso masks

class LassoTest : public ::testing::Test {
protected:
  CStaticStackArray<PIX2D> m_avpixLasso;
  CSelection<CBrushVertex, BVXF_SELECTED> m_selbvx;

  void SetUp() override
  {
    _pselbvxtSelectOnRender = &m_selbvx;
    _pavpixSelectLasso = &m_avpixLasso;
    _bSelectAlternative = FALSE;
  }
  void TearDown() override
  {
    EndSelectOnRender();
    m_selbvx.Clear();
    _pselbvxtSelectOnRender = NULL;
    _pselenSelectOnRender = NULL;
    _pavpixSelectLasso = NULL;
    _bSelectAlternative = FALSE;
  }
  void Init(const std::vector<PIX2D> &avpix, INDEX pixSizeI, INDEX pixSizeJ)
  {
    m_avpixLasso.PopAll();
    for (const PIX2D &vpix : avpix) {
      m_avpixLasso.Push() = vpix;
    }
    InitSelectOnRender(pixSizeI, pixSizeJ);
  }
  // The mask as rows of '#' (inside) and '.'.
  static std::vector<std::string> Mask(INDEX pixSizeI, INDEX pixSizeJ)
  {
    std::vector<std::string> astr;
    for (INDEX j = 0; j < pixSizeJ; j++) {
      std::string str;
      for (INDEX i = 0; i < pixSizeI; i++) {
        str += _pubLassoBuffer[j * pixSizeI + i] != 0 ? '#' : '.';
      }
      astr.push_back(str);
    }
    return astr;
  }
};

// A triangle from (8, 0) down to (1, 14) and (15, 14): its sides move half a pixel a row, the
// bottom lies along a row. Row j holds the pixels from where the left side crosses it, column
// 8 - j / 2, up to but not including the right side's, 8 + j / 2; the top row, where both
// sides start, holds none, nor does the bottom one. A vertex drawn on a pixel is selected
// exactly where the mask is set.
TEST_F(LassoTest, ATriangleMarksThePixelsBetweenItsSidesOnEachRowAndSelectsTheVerticesThere)
{
  Init({PIX2D(8, 0), PIX2D(15, 14), PIX2D(1, 14)}, 16, 16);
  ASSERT_NE(_pubLassoBuffer, nullptr);
  const std::vector<std::string> astrExpected = {
    "................",
    ".......#........",
    ".......##.......",
    "......###.......",
    "......####......",
    ".....#####......",
    ".....######.....",
    "....#######.....",
    "....########....",
    "...#########....",
    "...##########...",
    "..###########...",
    "..############..",
    ".#############..",
    "................",
    "................",
  };
  EXPECT_EQ(Mask(16, 16), astrExpected);

  std::vector<CBrushVertex> abvx(16 * 16);
  for (INDEX i = 0; i < 16 * 16; i++) {
    SelectVertexOnRender(abvx[i], PIX2D(i % 16, i / 16));
  }
  INDEX ctWrong = 0;
  for (INDEX i = 0; i < 16 * 16; i++) {
    ctWrong += (m_selbvx.IsSelected(abvx[i]) != 0) != (astrExpected[i / 16][i % 16] == '#');
  }
  EXPECT_EQ(ctWrong, 0);
  EXPECT_EQ(m_selbvx.Count(), 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13);
  // the alternative mode lets them go again
  _bSelectAlternative = TRUE;
  for (INDEX i = 0; i < 16 * 16; i++) {
    SelectVertexOnRender(abvx[i], PIX2D(i % 16, i / 16));
  }
  EXPECT_EQ(m_selbvx.Count(), 0);
  m_selbvx.Clear();
  EndSelectOnRender();
  EXPECT_EQ(_pubLassoBuffer, nullptr);
}

TEST_F(LassoTest, AMaskNeedsThreePointsAPortOfTwoByTwoAndASelection)
{
  struct Case {
    const char *strName;
    std::vector<PIX2D> avpix;
    INDEX pixSizeI, pixSizeJ;
    BOOL bVertexSelection;
    INDEX ctInside;   // -1: no mask
  } acases[] = {
    {"two points", {PIX2D(1, 1), PIX2D(10, 10)}, 16, 16, TRUE, -1},
    {"a port one wide", {PIX2D(0, 0), PIX2D(0, 10), PIX2D(0, 5)}, 1, 16, TRUE, -1},
    {"a port one high", {PIX2D(0, 0), PIX2D(10, 0), PIX2D(5, 0)}, 16, 1, TRUE, -1},
    {"no selection to edit", {PIX2D(1, 1), PIX2D(10, 1), PIX2D(5, 10)}, 16, 16, FALSE, -1},
    {"all along one row", {PIX2D(1, 5), PIX2D(12, 5), PIX2D(7, 5)}, 16, 16, TRUE, 0},
    {"a point off the port drops its edges", {PIX2D(2, 2), PIX2D(20, 2), PIX2D(2, 6)}, 16, 16, TRUE, 4 * 14},
  };
  for (const Case &c : acases) {
    _pselbvxtSelectOnRender = c.bVertexSelection ? &m_selbvx : NULL;
    Init(c.avpix, c.pixSizeI, c.pixSizeJ);
    if (c.ctInside < 0) {
      EXPECT_EQ(_pubLassoBuffer, nullptr) << c.strName;
    } else {
      ASSERT_NE(_pubLassoBuffer, nullptr) << c.strName;
      EXPECT_EQ(std::count(_pubLassoBuffer, _pubLassoBuffer + c.pixSizeI * c.pixSizeJ, 0),
                c.pixSizeI * c.pixSizeJ - c.ctInside) << c.strName;
    }
    // without a mask a lasso takes no vertex
    CBrushVertex bvx;
    SelectVertexOnRender(bvx, PIX2D(5, 3));
    EXPECT_EQ(m_selbvx.IsSelected(bvx) != 0, c.ctInside > 0) << c.strName;
    m_selbvx.Clear();
    EndSelectOnRender();
  }
}

// A render that an error left between InitSelectOnRender and EndSelectOnRender (a texture
// reloaded while particles draw, whose file went away) keeps its mask: the next start frees it.
TEST_F(LassoTest, AMaskLeftByAnUnfinishedRenderIsFreed)
{
  const std::vector<PIX2D> avpix = {PIX2D(8, 0), PIX2D(1000, 1000), PIX2D(1, 1000)};
  // the lasso and the scratch of its edges take the storage they keep
  Init(avpix, 1024, 1024);
  EndSelectOnRender();
  const long long llBefore = HeapInUse();
  Init(avpix, 1024, 1024);
  Init(avpix, 1024, 1024);
  ASSERT_NE(_pubLassoBuffer, nullptr);
  EndSelectOnRender();
  EXPECT_LT(HeapInUse() - llBefore, 64 * 1024);
}

// Renderer 1 renders a mirror inside renderer 0's frame: it neither makes a mask of its own nor
// frees renderer 0's, and its vertices are selected through that mask.
TEST_F(OverlayTest, ARendererInsideTheFrameSelectsThroughTheMainMask)
{
  _wrpWorldRenderPrefs.wrp_stSelection = ST_VERTICES;
  _pselbvxtSelectOnRender = &m_selbvx;
  SetLasso({PIX2D(2, 2), PIX2D(30, 2), PIX2D(30, 62), PIX2D(2, 62)});
  InitSelectOnRender(64, 64);
  UBYTE *pubMask = _pubLassoBuffer;
  ASSERT_NE(pubMask, nullptr);
  const std::vector<UBYTE> aubMask(pubMask, pubMask + 64 * 64);

  CRenderer &re = rendertest::Prepared(m_wo, m_penViewer, m_apr, Port(), 1);
  re.Render();
  EXPECT_EQ(_pubLassoBuffer, pubMask);
  EXPECT_EQ(std::vector<UBYTE>(pubMask, pubMask + 64 * 64), aubMask);
  EXPECT_EQ(m_selbvx.Count(), 2);
  EndSelectOnRender();
}

// The far wall made a mirror: the block in front of it is selected by the main view's lasso
// as it is without the mirror, and the frame ends with the mask freed. A lasso round the
// block's lower right edge, from (51.2, 51.2) near to (45.7, 45.7) far (a hidden line), and
// the room's far corner (48.5, 48.5) takes those three vertices, with or without the mirror;
// the block's reflection lies left of it and above.
TEST_F(OverlayTest, AMirrorInViewLeavesTheMainViewsLassoAsItIs)
{
  CEntity *penBlock = Brush("Block", FLOAT3D(0.5f, -1.5f, -3.5f), FLOAT3D(1.5f, -0.5f, -2.5f), 0).GetEntity();
  CBrushPolygon *pbpoFar = NULL;
  for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
    if (m_pbscRoom->bsc_abpoPolygons[i].bpo_boxBoundingBox.Max()(3) == -4.0f) {
      pbpoFar = &m_pbscRoom->bsc_abpoPolygons[i];
    }
  }
  ASSERT_NE(pbpoFar, nullptr);
  Property<BOOL>(m_penHall, "Mirror") = TRUE;
  _wrpWorldRenderPrefs.wrp_ftPolygons = FT_FLAT;
  _pselenSelectOnRender = &m_selen;
  SetLasso({PIX2D(1, 1), PIX2D(62, 1), PIX2D(62, 62), PIX2D(1, 62)});
  for (UBYTE ubMirror : {0, 1}) {
    pbpoFar->bpo_bppProperties.bpp_ubMirrorType = ubMirror;
    m_selen.Clear();
    Render();
    EXPECT_EQ(_bMirrorDrawn, ubMirror != 0);
    EXPECT_TRUE(m_selen.IsSelected(*penBlock)) << int(ubMirror);
    EXPECT_EQ(_pubLassoBuffer, nullptr);
  }
  _pselenSelectOnRender = NULL;
  _wrpWorldRenderPrefs.wrp_stSelection = ST_VERTICES;
  _pselbvxtSelectOnRender = &m_selbvx;
  SetLasso({PIX2D(44, 44), PIX2D(54, 44), PIX2D(54, 54), PIX2D(44, 54)});
  CBrushSector &bscBlock = penBlock->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
  CBrushVertex *apbvxBlock[2] = {NULL, NULL};
  for (INDEX i = 0; i < bscBlock.bsc_abvxVertices.Count(); i++) {
    const FLOAT3D &v = bscBlock.bsc_abvxVertices[i].bvx_vAbsolute;
    if (v(1) == 1.5f && v(2) == -1.5f) {
      apbvxBlock[v(3) == -2.5f ? 0 : 1] = &bscBlock.bsc_abvxVertices[i];
    }
  }
  ASSERT_NE(apbvxBlock[0], nullptr);
  ASSERT_NE(apbvxBlock[1], nullptr);
  for (UBYTE ubMirror : {0, 1}) {
    pbpoFar->bpo_bppProperties.bpp_ubMirrorType = ubMirror;
    m_selbvx.Clear();
    Render();
    EXPECT_EQ(_bMirrorDrawn, ubMirror != 0);
    EXPECT_EQ(m_selbvx.Count(), 3) << int(ubMirror);
    EXPECT_TRUE(m_selbvx.IsSelected(*apbvxBlock[0])) << int(ubMirror);
    EXPECT_TRUE(m_selbvx.IsSelected(*apbvxBlock[1])) << int(ubMirror);
    EXPECT_TRUE(m_selbvx.IsSelected(RoomVertex(FLOAT3D(m_fHalf, -m_fHalf, -4)))) << int(ubMirror);
    // the main view's sectors are let go at the end of the frame
    EXPECT_TRUE(_areRenderers[0].re_lhActiveSectors.IsEmpty());
    EXPECT_FALSE(bscBlock.bsc_lnInActiveSectors.IsLinked());
  }
  pbpoFar->bpo_bppProperties.bpp_ubMirrorType = 0;
}

// ---------------------------------------------------------------- targets and names

// Renderer 0 through a simple projection: absolute points are pixels.
class ArrowTest : public OverlayTest {
protected:
  CRenderer &Prepared(void)
  {
    CRenderer &re = _areRenderers[0];
    CSimpleProjection3D pr;
    pr.pr_plObject = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    pr.pr_vObjectStretch = FLOAT3D(1, 1, 1);
    re.re_prProjection = pr;
    re.re_prProjection->Prepare();
    re.re_pdpDrawPort = &Port();
    re.re_cenDrawn.Clear();
    _fgl.calls.clear();
    return re;
  }
};

// The barbs start 10 pixels back from the tip and 2 to either side, across the shaft at any
// angle; an arrow with no length draws them on its tip.
TEST_F(ArrowTest, ArrowHeadsAreSymmetricAcrossTheShaft)
{
  struct Case {
    const char *strName;
    FLOAT3D v0, v1;
    std::vector<INDEX> aiLines;   // shaft, then the two barbs, four numbers each
  } acases[] = {
    {"to the right", FLOAT3D(10.5f, 20.5f, 0), FLOAT3D(40.5f, 20.5f, 0), {10, 20, 40, 20, 30, 22, 40, 20, 30, 18, 40, 20}},
    // a direction of (0.6, 0.8): 10 back is (-6, -8), 2 across is (-1.6, 1.2)
    {"three, four, five", FLOAT3D(10.5f, 10.5f, 0), FLOAT3D(40.5f, 50.5f, 0),
     {10, 10, 40, 50, 32, 43, 40, 50, 35, 40, 40, 50}},
    {"no length", FLOAT3D(20.5f, 20.5f, 0), FLOAT3D(20.7f, 20.9f, 0), {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}},
  };
  for (const Case &c : acases) {
    CRenderer &re = Prepared();
    re.ProjectClipAndDrawArrow(c.v0, c.v1, 0x00FF00FF);
    std::vector<INDEX> aiLines;
    for (const Line &l : DrawnLines()) {
      aiLines.insert(aiLines.end(), {l.i0, l.j0, l.i1, l.j1});
      EXPECT_EQ(l.col, 0x00FF00FFUL);
      EXPECT_FALSE(l.bDashed);
    }
    EXPECT_EQ(aiLines, c.aiLines) << c.strName;
  }
}

// A marker holds a parent and targets in three properties: the holder's "Target" (in the
// base class's table, of the default colour 0x7F0000FF), its own "Next" (0x00FF00FF) and one
// without a display name. The parent's arrow comes first, then the class's own targets before
// its base's. The targets themselves point nowhere.
TEST_F(ArrowTest, ArrowsRunToTheParentAndToEveryNamedTarget)
{
  auto Marker = [&](FLOAT fI, FLOAT fJ) {
    CEntity *pen = enttest::Create(m_wo, "Marker");
    pen->en_plPlacement = CPlacement3D(FLOAT3D(fI, fJ, 0), ANGLE3D(0, 0, 0));
    return pen;
  };
  CEntity *penMarker = Marker(10.5f, 10.5f);
  CEntity *penParent = Marker(50.5f, 10.5f), *penTarget = Marker(10.5f, 50.5f);
  CEntity *penNext = Marker(50.5f, 50.5f), *penUnnamed = Marker(30.5f, 30.5f);
  penMarker->SetParent(penParent);
  Property<CEntityPointer>(penMarker, "Target") = penTarget;
  Property<CEntityPointer>(penMarker, "Next") = penNext;
  *(CEntityPointer *)((UBYTE *)penMarker + penMarker->GetClass()->ecl_pdecDLLClass->dec_aepProperties[2].ep_slOffset) =
    penUnnamed;

  CRenderer &re = Prepared();
  for (CEntity *pen : {penMarker, penParent, penTarget, penNext, penUnnamed}) {
    re.re_cenDrawn.Add(pen);
  }
  re.RenderEntityTargets();
  penMarker->SetParent(NULL);
  const std::vector<Line> alines = DrawnLines();
  ASSERT_EQ(alines.size(), 9u);
  const std::vector<std::pair<COLOR, std::vector<INDEX>>> aShafts = {
    {0x00007FFF, {10, 10, 50, 10}}, {0x00FF00FF, {10, 10, 50, 50}}, {0x7F0000FF, {10, 10, 10, 50}}};
  for (size_t i = 0; i < aShafts.size(); i++) {
    const Line &l = alines[i * 3];
    EXPECT_EQ(l.col, aShafts[i].first) << i;
    EXPECT_EQ((std::vector<INDEX>{l.i0, l.j0, l.i1, l.j1}), aShafts[i].second) << i;
    EXPECT_EQ(alines[i * 3 + 1].col, aShafts[i].first);
    EXPECT_EQ(alines[i * 3 + 2].col, aShafts[i].first);
  }
}

// A marker with a model of 1 x 2 x 1, queued below the view's axis so that the top of its box
// is at the centre of the port: the name is centred on (32, 32). With s = 0.3 x sqrt(6) its
// name shows while the depth is under 25 (s + 1), fading after 0.75 of that.
TEST_F(ArrowTest, NamesShowOverQueuedModelsNearEnoughAndFadeOut)
{
  restest::WriteInstallFile("Models/Box.mdl", restest::ModelBytes({}));
  CEntity *penMarker = enttest::Create(m_wo, "Marker");
  penMarker->InitAsModel();
  penMarker->SetModel(streamtest::Fnm("Models/Box.mdl"));
  CModelObject &mo = *penMarker->en_pmoModelObject;
  const FLOATaabbox3D box(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
  mo.GetData()->md_FrameInfos[0].mfi_Box = box;
  mo.GetData()->md_acbCollisionBox[0].SetBox(box.Min(), box.Max());
  CFontData fd;
  dptest::MakeFont(fd);
  CFontData *pfdConsole = _pfdConsoleFont;
  _pfdConsoleFont = &fd;

  const FLOAT fSize = 0.3f * std::sqrt(6.0f);
  struct Case {
    const char *strName;
    const char *strEntityName;
    CEntity::RenderType rt;
    BOOL bEditorModelsOn;
    FLOAT fRange;   // depth over (s + 1); negative: behind the viewer
    INDEX iAlpha;   // -1: nothing drawn
  } acases[] = {
    {"near", "abc", CEntity::RT_MODEL, FALSE, 10.0f, 255},
    {"fading", "abc", CEntity::RT_MODEL, FALSE, 20.5f, 183},   // (1 - 0.82) x 4 = 0.72
    {"nearly gone", "abc", CEntity::RT_MODEL, FALSE, 23.0f, 81},   // 0.32
    {"too far", "abc", CEntity::RT_MODEL, FALSE, 26.0f, -1},
    {"behind", "abc", CEntity::RT_MODEL, FALSE, -1.0f, -1},
    {"no name", "", CEntity::RT_MODEL, FALSE, 10.0f, -1},
    {"editor model hidden", "abc", CEntity::RT_EDITORMODEL, FALSE, 10.0f, -1},
    {"editor model shown", "abc", CEntity::RT_EDITORMODEL, TRUE, 10.0f, 255},
  };
  for (const Case &c : acases) {
    Property<CTString>(penMarker, "Name") = c.strEntityName;
    penMarker->en_RenderType = c.rt;
    _wrpWorldRenderPrefs.wrp_bEditorModelsOn = c.bEditorModelsOn;
    penMarker->en_plPlacement = CPlacement3D(FLOAT3D(0, -2, -c.fRange * (fSize + 1.0f)), ANGLE3D(0, 0, 0));

    CRenderer &re = _areRenderers[0];
    re.re_prProjection = m_apr;
    re.re_prProjection->Prepare();
    re.re_pdpDrawPort = &Port();
    CDelayedModel &dm = re.re_admDelayedModels.Push();
    dm.dm_penModel = penMarker;
    dm.dm_pmoModel = &mo;
    dm.dm_ulFlags = DMF_VISIBLE;
    _fgl.calls.clear();
    re.RenderEntityNames();
    re.re_admDelayedModels.PopAll();
    if (c.iAlpha < 0) {
      EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 0) << c.strName;
      continue;
    }
    ASSERT_GT(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 0) << c.strName;
    // "abc" is 18 pixels wide: it starts 9 left of the centre, less the ink's first column
    EXPECT_EQ(dptest::Positions()[0][0], 32 - 9 - 1) << c.strName;
    EXPECT_EQ(dptest::Positions()[0][1], 32) << c.strName;
    EXPECT_EQ(dptest::Colors()[0], 0xFF000000UL | c.iAlpha) << c.strName;
  }
  penMarker->en_RenderType = CEntity::RT_MODEL;
  _pfdConsoleFont = pfdConsole;
}

}  // namespace

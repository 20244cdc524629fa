// Model vertices and polygon hits: unpacking packed frames, the frames attachments sit in, the
// placed vertices of a model tree, the polygon a ray hits, and the tools' editing through a
// perspective view. Models are the builder's boxes (1 wide, 2 high, 1 deep, standing on the
// origin), written as files and read through the model stock, which prepares them for drawing.
// Part of the model data program.

#include "ModelTestSupport.h"

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelVertices.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using streamtest::Fnm;

namespace {

// Box: 8-bit, 2 frames. Box16: the same in 16 bits. Holder: 16-bit, 3 mips, 3 surfaces (face f
// on surface f % 3) and 4 attachment positions. Sprite: a box that faces the viewer.
class ModelVertices : public modeltest::ModelTest {
protected:
  static void SetUpTestSuite()
  {
    ModelTest::SetUpTestSuite();
    // the sine tables of 16-bit normals
    if (_pGfx == NULL) {
      _pGfx = new CGfxLibrary;
    }
    modeltest::MakeModel("Models/Box.mdl", BoxModelSpec());
    BoxModelSpec bms16;
    bms16.bms_b16Bit = TRUE;
    modeltest::MakeModel("Models/Box16.mdl", bms16);
    BoxModelSpec bmsHolder;
    bmsHolder.bms_b16Bit = TRUE;
    bmsHolder.bms_ctMips = 3;
    bmsHolder.bms_ctSurfaces = 3;
    bmsHolder.bms_ctAttachments = 4;
    modeltest::MakeModel("Models/Holder.mdl", bmsHolder);
    CModelData md;
    BuildBoxModel(md, BoxModelSpec());
    md.md_ulFlags |= MF_FACE_FORWARD;
    restest::WriteInstallFile("Models/Sprite.mdl", "");
    md.Save_t(Fnm("Models/Sprite.mdl"));
  }
};

// Corner i of the box: x from bit 0, y from bit 1, z from bit 2.
FLOAT3D Corner(INDEX i)
{
  return FLOAT3D((i & 1) ? 0.5f : -0.5f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 0.5f : -0.5f);
}

// The builder's normal at corner i, out of the corner along the diagonals.
FLOAT3D CornerNormal(INDEX i)
{
  FLOAT3D v((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
  return v.Normalize();
}

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fEpsilon = 1e-5f)
{
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), fEpsilon) << "component " << i;
  }
}

void ExpectNear(const FLOATmatrix3D &m, const FLOATmatrix3D &mExpected, FLOAT fEpsilon = 1e-5f)
{
  for (INDEX i = 1; i <= 3; i++) {
    ExpectNear(m.GetColumn(i), mExpected.GetColumn(i), fEpsilon);
  }
}

FLOATmatrix3D Columns(const FLOAT3D &vX, const FLOAT3D &vY, const FLOAT3D &vZ)
{
  FLOATmatrix3D m;
  m.SetColumn(1, vX);
  m.SetColumn(2, vY);
  m.SetColumn(3, vZ);
  return m;
}

FLOATmatrix3D Rotation(const ANGLE3D &a)
{
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, a);
  return m;
}

TEST_F(ModelVertices, PackedFramesUnpackIntoTheStretchedBox)
{
  for (const char *strModel : {"Models/Box.mdl", "Models/Box16.mdl"}) {
    SCOPED_TRACE(strModel);
    CModelObject mo;
    mo.SetData_t(Fnm(strModel));
    mo.mo_Stretch = FLOAT3D(2.0f, 1.0f, -1.0f);
    ModelUnpackContext muc;
    muc.SetFrames(*mo.GetData(), 0, 1, 0.5f, FLOAT3D(1, 1, 1));
    for (INDEX i = 0; i < 8; i++) {
      FLOAT3D v;
      mo.UnpackVertex(1, i, v);
      ExpectNear(v, FLOAT3D(Corner(i)(1) * 2.0f, Corner(i)(2), -Corner(i)(3)));
      // normals point out of their corners
      FLOAT3D vNormal;
      muc.Normal(i, vNormal);
      EXPECT_GT(vNormal % CornerNormal(i), 0.98f) << i;
    }
  }

  // two frames blend by the ratio: A at 0, B at 1; normals blend without renormalising
  const ModelFrameVertex8 amfvA[1] = {{10, 20, 30, 0}};    // normal 0: (1, 0, 0)
  const ModelFrameVertex8 amfvB[1] = {{20, 40, -30, 43}};  // normal 43: (0, 1, 0)
  const struct { FLOAT fRatio; FLOAT3D vPosition, vNormal; } aRatios[] = {
    {0.0f, FLOAT3D(9, 18, 31), FLOAT3D(1, 0, 0)},
    {1.0f, FLOAT3D(19, 38, -29), FLOAT3D(0, 1, 0)},
    {0.5f, FLOAT3D(14, 28, 1), FLOAT3D(0.5f, 0.5f, 0)},
  };
  for (const auto &r : aRatios) {
    SCOPED_TRACE(r.fRatio);
    ModelUnpackContext muc;
    // the packed centre (1, 2, -1) is taken off before the stretch
    muc.SetPacked(amfvA, amfvB, FALSE, r.fRatio, FLOAT3D(1, 1, 1), FLOAT3D(1, 2, -1));
    FLOAT3D v, vNormal;
    muc.Position(0, v);
    muc.Normal(0, vNormal);
    ExpectNear(v, r.vPosition);
    ExpectNear(vNormal, r.vNormal);
  }
}

TEST_F(ModelVertices, AttachmentBasisLooksFromTheCentreTowardsTheFront)
{
  const struct { const char *strCase; FLOAT3D vCenter, vFront, vUp; FLOATmatrix3D mBasis; } aCases[] = {
    {"straight", FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -1), FLOAT3D(0, 1, 0),
     Columns(FLOAT3D(1, 0, 0), FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1))},
    {"up tilted to the back is squared", FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -2), FLOAT3D(0, 3, 3),
     Columns(FLOAT3D(1, 0, 0), FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1))},
    {"front along +x, away from the origin", FLOAT3D(5, 5, 5), FLOAT3D(7, 5, 5), FLOAT3D(5, 6, 5),
     Columns(FLOAT3D(0, 0, 1), FLOAT3D(0, 1, 0), FLOAT3D(-1, 0, 0))},
    {"front and centre in one place", FLOAT3D(1, 1, 1), FLOAT3D(1, 1, 1), FLOAT3D(1, 2, 1),
     Columns(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0))},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    FLOATmatrix3D mBasis;
    MakeAttachmentBasis(c.vCenter, c.vFront, c.vUp, mBasis);
    ExpectNear(mBasis, c.mBasis);
  }
}

// Holder's position 1: centre corner 1 (0.5, 0, -0.5), front corner 0, up corner 3, so the frame
// looks along -x: x = (0, 0, -1), y = (0, 1, 0), z = (1, 0, 0). Its placement is (0, 3, 0).
TEST_F(ModelVertices, AttachmentsSitInTheirPositionsFrames)
{
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  mo.mo_Stretch = FLOAT3D(2, 2, 2);
  const FLOATmatrix3D mBasis = Columns(FLOAT3D(0, 0, -1), FLOAT3D(0, 1, 0), FLOAT3D(1, 0, 0));
  const FLOATmatrix3D mParent = Rotation(ANGLE3D(90, 0, 0));
  const FLOAT3D vParent(10, 0, 3);

  // the position's own frame, with the flag or without an attachment there
  for (const BOOL bFlag : {TRUE, FALSE}) {
    FLOATmatrix3D m;
    FLOAT3D t;
    m.Identity();
    t = FLOAT3D(0, 0, 0);
    mo.GetAttachmentTransformations(1, m, t, bFlag);
    ExpectNear(m, mBasis);
    ExpectNear(t, FLOAT3D(1, 0, -1));
  }

  // an attachment adds its placement, the offset stretched with the parent
  CAttachmentModelObject *pamo = mo.AddAttachmentModel(1);
  pamo->amo_plRelative.pl_aOrientation = ANGLE3D(30, 0, 0);
  FLOATmatrix3D m;
  FLOAT3D t(0, 0, 0);
  m.Identity();
  mo.GetAttachmentTransformations(1, m, t, FALSE);
  ExpectNear(m, mBasis * Rotation(ANGLE3D(30, 0, 0)));
  ExpectNear(t, FLOAT3D(1, 6, -1));
  // the parent's own placement carries it along
  FLOATmatrix3D mPlaced = mParent;
  FLOAT3D tPlaced = vParent;
  mo.GetAttachmentMatrices(pamo, mPlaced, tPlaced);
  ExpectNear(mPlaced, mParent * m);
  ExpectNear(tPlaced, mParent * t + vParent);
  // the flag ignores the attachment
  FLOATmatrix3D mFrame = mParent;
  FLOAT3D tFrame = vParent;
  mo.GetAttachmentTransformations(1, mFrame, tFrame, TRUE);
  ExpectNear(mFrame, mParent * mBasis);
  ExpectNear(tFrame, mParent * FLOAT3D(1, 0, -1) + vParent);

  // the placement relative to the model, unstretched: the same frame as a placement
  mo.mo_Stretch = FLOAT3D(1, 1, 1);
  const CPlacement3D pl = mo.GetAttachmentPlacement(pamo);
  ExpectNear(pl.pl_vPosition, FLOAT3D(0.5f, 3, -0.5f), 1e-4f);
  ExpectNear(Rotation(pl.pl_aOrientation), mBasis * Rotation(ANGLE3D(30, 0, 0)), 1e-4f);
}

TEST_F(ModelVertices, ModelVerticesArePlacedAndAppended)
{
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  const FLOATmatrix3D mParent = Rotation(ANGLE3D(90, 0, 0));
  const FLOAT3D vParent(1, 2, 3);
  auto Vertices = [&](CModelObject &moQueried, FLOATmatrix3D m, FLOAT3D t, FLOAT fNormalOffset) {
    CStaticStackArray<FLOAT3D> av;
    av.Push() = FLOAT3D(-7, -7, -7);
    moQueried.GetModelVertices(av, m, t, fNormalOffset, 0.0f);
    EXPECT_EQ(av[0], FLOAT3D(-7, -7, -7)) << "appended after what was there";
    std::vector<FLOAT3D> avResult;
    for (INDEX i = 1; i < av.Count(); i++) {
      avResult.push_back(av[i]);
    }
    return avResult;
  };

  // on frame 0: the unpacked vertices in vertex order, placed
  const std::vector<FLOAT3D> avPlain = Vertices(mo, mParent, vParent, 0.0f);
  ASSERT_EQ(avPlain.size(), 8u);
  for (INDEX i = 0; i < 8; i++) {
    FLOAT3D v;
    mo.UnpackVertex(0, i, v);
    ExpectNear(avPlain[i], mParent * v + vParent);
  }
  // the normal offset moves each vertex that far out of its corner
  const std::vector<FLOAT3D> avOffset = Vertices(mo, mParent, vParent, 0.1f);
  ASSERT_EQ(avOffset.size(), 8u);
  for (INDEX i = 0; i < 8; i++) {
    const FLOAT3D vMoved = avOffset[i] - avPlain[i];
    EXPECT_NEAR(vMoved.Length(), 0.1f, 2e-3f) << i;
    EXPECT_GT(vMoved % (mParent * CornerNormal(i)), 0.098f) << i;
  }

  // attachments follow in their frames; one that faces the viewer and one without a model add none
  CAttachmentModelObject *pamoBox = mo.AddAttachmentModel(1);
  pamoBox->amo_moModelObject.SetData_t(Fnm("Models/Box.mdl"));
  mo.AddAttachmentModel(2)->amo_moModelObject.SetData_t(Fnm("Models/Sprite.mdl"));
  mo.AddAttachmentModel(3);
  const std::vector<FLOAT3D> avTree = Vertices(mo, mParent, vParent, 0.0f);
  ASSERT_EQ(avTree.size(), 16u);
  FLOATmatrix3D mBox = mParent;
  FLOAT3D vBox = vParent;
  mo.GetAttachmentMatrices(pamoBox, mBox, vBox);
  const std::vector<FLOAT3D> avBox = Vertices(pamoBox->amo_moModelObject, mBox, vBox, 0.0f);
  for (INDEX i = 0; i < 8; i++) {
    ExpectNear(avTree[i], avPlain[i]);
    ExpectNear(avTree[8 + i], avBox[i]);
  }
}

// A copy of data with fewer attachment positions keeps the attachments it had: one past the new
// data's positions sits nowhere, so its vertices and polygons are left out.
TEST_F(ModelVertices, AnAttachmentPastTheDatasPositionsAddsNoVerticesNorPolygons)
{
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  mo.AddAttachmentModel(3)->amo_moModelObject.SetData_t(Fnm("Models/Box.mdl"));
  CModelObject moBox;
  moBox.SetData_t(Fnm("Models/Box.mdl"));
  mo.Copy(moBox);
  ASSERT_EQ(mo.GetData()->md_aampAttachedPosition.Count(), 0);
  ASSERT_EQ(mo.GetAttachmentsCount(), 1);
  CStaticStackArray<FLOAT3D> av;
  FLOATmatrix3D m;
  m.Diagonal(1.0f);
  FLOAT3D v(0, 0, 0);
  mo.GetModelVertices(av, m, v, 0.0f, 0.0f);
  EXPECT_EQ(av.Count(), 8);
  FLOAT fDistance;
  EXPECT_EQ(mo.PolygonHit(CPlacement3D(FLOAT3D(0, 1, 5), ANGLE3D(0, 0, 0)), CPlacement3D(), 0, fDistance),
            &mo.GetData()->md_MipInfos[0].mmpi_Polygons[5]);
  EXPECT_NEAR(fDistance, 4.5f, 1e-4f);
}

// The ray runs along -z of its placement; heading 180 turns it to run along +z.
TEST_F(ModelVertices, ARayHitsTheNearestPolygonInFrontOfIt)
{
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  CStaticArray<ModelPolygon> &ampHolder = mo.GetData()->md_MipInfos[0].mmpi_Polygons;
  const struct {
    const char *strCase;
    FLOAT3D vStart;
    FLOAT fHeading;
    INDEX iMip;
    INDEX iFace;            // of the holder's -x, +x, -y, +y, -z, +z faces; -1 for none
    FLOAT fDistance;
  } aRays[] = {
    {"through the front face", FLOAT3D(0, 1, 5), 0, 0, 5, 4.5f},
    {"through the back face", FLOAT3D(0.2f, 1.5f, -5), 180, 0, 4, 4.5f},
    {"a lower mip", FLOAT3D(0, 1, 5), 0, 2, 5, 4.5f},
    {"beside the box", FLOAT3D(3, 1, 5), 0, 0, -1, 100000},
    {"the box behind the start", FLOAT3D(0, 1, -5), 0, 0, -1, 100000},
    {"from inside, the face behind is not hit", FLOAT3D(0, 1, 0), 0, 0, 4, 0.5f},
    {"a mip without polygons", FLOAT3D(0, 1, 5), 0, 5, -1, 100000},
  };
  for (const auto &r : aRays) {
    SCOPED_TRACE(r.strCase);
    FLOAT fDistance = -1;
    ModelPolygon *pmp = mo.PolygonHit(CPlacement3D(r.vStart, ANGLE3D(r.fHeading, 0, 0)), CPlacement3D(), r.iMip,
                                      fDistance);
    CStaticArray<ModelPolygon> &amp = mo.GetData()->md_MipInfos[r.iMip].mmpi_Polygons;
    EXPECT_EQ(pmp, r.iFace < 0 ? nullptr : &amp[r.iFace]);
    EXPECT_NEAR(fDistance, r.fDistance, 1e-4f);
  }
  // the model's placement moves and turns its polygons: turned by heading 90 its -x face looks along +z
  FLOAT fDistance;
  EXPECT_EQ(mo.PolygonHit(CPlacement3D(FLOAT3D(0, 1, 5), ANGLE3D(0, 0, 0)),
                          CPlacement3D(FLOAT3D(0, 0, -10), ANGLE3D(90, 0, 0)), 0, fDistance), &ampHolder[0]);
  EXPECT_NEAR(fDistance, 14.5f, 1e-4f);

  // a box attached in front of the holder: position 1's frame puts (-2, 0, -0.5) at (0, 0, 1.5),
  // so the attached box spans z 1 to 2 in front of the holder's 0.5
  CAttachmentModelObject *pamo = mo.AddAttachmentModel(1);
  pamo->amo_plRelative = CPlacement3D(FLOAT3D(-2, 0, -0.5f), ANGLE3D(0, 0, 0));
  pamo->amo_moModelObject.SetData_t(Fnm("Models/Box.mdl"));
  CStaticArray<ModelPolygon> &ampBox = pamo->amo_moModelObject.GetData()->md_MipInfos[0].mmpi_Polygons;
  const struct { FLOAT fZ, fHeading; BOOL bAttachment; FLOAT fDistance; } aNearest[] = {
    {5, 0, TRUE, 3.0f},
    {-5, 180, FALSE, 4.5f},
  };
  for (const auto &r : aNearest) {
    SCOPED_TRACE(r.fZ);
    ModelPolygon *pmp = mo.PolygonHit(CPlacement3D(FLOAT3D(0, 1, r.fZ), ANGLE3D(r.fHeading, 0, 0)), CPlacement3D(), 0,
                                      fDistance);
    ASSERT_NE(pmp, nullptr);
    CStaticArray<ModelPolygon> &ampOwner = r.bAttachment ? ampBox : ampHolder;
    EXPECT_TRUE(pmp >= &ampOwner[0] && pmp <= &ampOwner[5]);
    EXPECT_NEAR(fDistance, r.fDistance, 1e-4f);
  }
}

// A 640 x 480 view from (0, 1, 5) along -z with a 90-degree field: a point at depth d lies
// 320 / d pixels per unit off the centre (320, 240). The holder's corner 7 (0.5, 2, 0.5) shows
// at x 355.6 and, counted from the top, y 168.9; corner 3 behind it at (349.1, 181.8).
class ModelEditing : public ModelVertices {
protected:
  CRaster m_ra{640, 480, 0};
  CDrawPort *m_pdp = &m_ra.ra_dpMain;
  CPerspectiveProjection3D m_pr;
  CModelObject m_mo;

  void SetUp() override
  {
    ModelVertices::SetUp();
    m_mo.SetData_t(Fnm("Models/Holder.mdl"));
    m_pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 1, 5), ANGLE3D(0, 0, 0));
    m_pr.pr_plObject = CPlacement3D();
    m_pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
    m_pr.pr_fAspectRatio = 1.0f;
    m_pr.ppr_fFOVWidth = 90.0f;
    m_pr.Prepare();
  }
  void TearDown() override
  {
    // the model data is shared through the stock: read it afresh for the next test
    m_mo.SetData(NULL);
    _pModelStock->FreeUnused();
    ModelVertices::TearDown();
  }
  ModelMipInfo &Mip0(void) { return m_mo.GetData()->md_MipInfos[0]; }
  MappingSurface &Surface(INDEX i) { return Mip0().mmpi_MappingSurfaces[i]; }
};

TEST_F(ModelEditing, PointsPickAndPaintTheHitPolygon)
{
  ASSERT_EQ(m_pdp->dp_pixHeight, 480);
  // the front face, face 5, lies on surface 5 % 3
  EXPECT_EQ(m_mo.PickPolySurface(m_pdp, m_pr, 320, 240), 2);
  EXPECT_EQ(m_mo.PickPolySurface(m_pdp, m_pr, 320, 100), -1) << "above the box";
  // 200 pixels up from the top is 40 below the centre: the front face still
  EXPECT_EQ(m_mo.PickPolySurface(m_pdp, m_pr, 320, 280), 2);

  m_mo.ColorizePolygon(m_pdp, m_pr, 320, 240, 3, TRUE);
  m_mo.ColorizePolygon(m_pdp, m_pr, 320, 240, 5, FALSE);
  EXPECT_EQ(Surface(2).ms_ulOnColor, 1u << 3);
  EXPECT_EQ(Surface(2).ms_ulOffColor, 1u << 5);
  EXPECT_EQ(Surface(0).ms_ulOnColor, 0x40000000u);
  INDEX iBit = -1;
  m_mo.PickPolyColor(m_pdp, m_pr, 320, 240, iBit, TRUE);
  EXPECT_EQ(iBit, 3);
  m_mo.PickPolyColor(m_pdp, m_pr, 320, 240, iBit, FALSE);
  EXPECT_EQ(iBit, 5);
  iBit = -1;
  m_mo.PickPolyColor(m_pdp, m_pr, 10, 10, iBit, TRUE);
  EXPECT_EQ(iBit, -1) << "a miss leaves the result";
  m_mo.ColorizePolygon(m_pdp, m_pr, 10, 10, 7, TRUE);
  m_mo.ApplySurfaceToPolygon(m_pdp, m_pr, 10, 10, 0, 0x11223344);
  EXPECT_EQ(Surface(2).ms_ulOnColor, 1u << 3);

  m_mo.ApplySurfaceToPolygon(m_pdp, m_pr, 320, 240, 0, 0x11223344);
  EXPECT_EQ(Mip0().mmpi_Polygons[5].mp_Surface, 0);
  EXPECT_EQ(Mip0().mmpi_Polygons[5].mp_ColorAndAlpha, 0x11223344u);
  EXPECT_EQ(m_mo.PickPolySurface(m_pdp, m_pr, 320, 240), 0);
}

// The tools store any surface index in a polygon; one outside the mip's surfaces has no mask to
// paint or pick. A colour bit counts modulo 32.
TEST_F(ModelEditing, ASurfaceIndexOutsideTheMipPaintsNothing)
{
  const PIXaabbox2D boxAll(PIX2D(0, 0), PIX2D(639, 479));
  for (INDEX iSurface : {3, -1, 0x10000000}) {
    SCOPED_TRACE(iSurface);
    m_mo.ApplySurfaceToPolygonsInRegion(m_pdp, m_pr, boxAll, iSurface, 0x11223344);
    ASSERT_EQ(m_mo.PickPolySurface(m_pdp, m_pr, 320, 240), iSurface);
    std::vector<ULONG> aulMasks;
    for (INDEX i = 0; i < 3; i++) {
      aulMasks.push_back(Surface(i).ms_ulOnColor);
      aulMasks.push_back(Surface(i).ms_ulOffColor);
    }
    m_mo.ColorizePolygon(m_pdp, m_pr, 320, 240, 3, TRUE);
    m_mo.ColorizeRegion(m_pdp, m_pr, boxAll, 4, FALSE);
    INDEX iBit = -1;
    m_mo.PickPolyColor(m_pdp, m_pr, 320, 240, iBit, TRUE);
    EXPECT_EQ(iBit, -1);
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_EQ(Surface(i).ms_ulOnColor, aulMasks[2 * i]) << i;
      EXPECT_EQ(Surface(i).ms_ulOffColor, aulMasks[2 * i + 1]) << i;
    }
  }
  m_mo.ApplySurfaceToPolygon(m_pdp, m_pr, 320, 240, 2, 0x11223344);
  m_mo.ColorizePolygon(m_pdp, m_pr, 320, 240, 35, TRUE);
  EXPECT_EQ(Surface(2).ms_ulOnColor, 1u << 3);
}

TEST_F(ModelEditing, RegionsTakeEveryPolygonWithACornerInside)
{
  // around corner 7 only: the +x, +y and +z faces (1, 3, 5) meet there
  m_mo.ApplySurfaceToPolygonsInRegion(m_pdp, m_pr, PIXaabbox2D(PIX2D(352, 166), PIX2D(358, 172)), 1, 0xAABBCCDD);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    const BOOL bTaken = iFace == 1 || iFace == 3 || iFace == 5;
    EXPECT_EQ(Mip0().mmpi_Polygons[iFace].mp_Surface, bTaken ? 1 : iFace % 3) << iFace;
    EXPECT_EQ(Mip0().mmpi_Polygons[iFace].mp_ColorAndAlpha, bTaken ? 0xAABBCCDDu : 0x7F7F7FFFu) << iFace;
  }
  // nothing in the box
  m_mo.ColorizeRegion(m_pdp, m_pr, PIXaabbox2D(PIX2D(0, 0), PIX2D(100, 100)), 4, TRUE);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(Surface(i).ms_ulOnColor, 0x40000000u) << i;
  }
  // the whole view: every face's surface, the mask set to exactly the bit
  m_mo.ColorizeRegion(m_pdp, m_pr, PIXaabbox2D(PIX2D(0, 0), PIX2D(639, 479)), 4, FALSE);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(Surface(i).ms_ulOffColor, 1u << 4) << i;
  }
}

TEST_F(ModelEditing, PickVertexTakesTheNearestWithin64Pixels)
{
  const struct { INDEX iX, iY, iVertex; } aPicks[] = {
    {355, 169, 7}, {350, 182, 3}, {355 + 60, 169, 7}, {355 + 66, 169, -1}, {0, 0, -1},
  };
  for (const auto &p : aPicks) {
    SCOPED_TRACE(p.iX * 1000 + p.iY);
    FLOAT3D v(-1, -1, -1);
    EXPECT_EQ(m_mo.PickVertexIndex(m_pdp, m_pr, p.iX, p.iY, v), p.iVertex);
    if (p.iVertex < 0) {
      EXPECT_EQ(v, FLOAT3D(-1, -1, -1));
    } else {
      // packed units times the data's stretch: the box about its centre (0, 1, 0)
      ExpectNear(v, Corner(p.iVertex) - FLOAT3D(0, 1, 0), 1e-4f);
    }
  }
}

}  // namespace

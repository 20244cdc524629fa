/*
 * Checks how a plane's texture mapping turns points in space into integer texture coordinates and
 * back, and how it behaves when edited, projected, transformed, stored or read from the old form.
 * A definition holds only coefficients and shifts, so it means something only together with the
 * default vectors derived from a plane, and the two helpers below supply that pairing to the
 * tests. Expectations on coordinates are exact where rounding cannot tip them, and otherwise allow
 * one texture unit.
 */
#include <Engine/Math/TextureMapping.h>
#include "../Base/StreamTestSupport.h"
#include "VectorTestSupport.h"

// Builds the reference frame from the plane alone, so two calls with the same plane can stand for
// the same mapping vectors.
static CMappingVectors DefaultOf(const FLOATplane3D &pl)
{
  CMappingVectors mv;
  mv.FromPlane(pl);
  return mv;
}

// The result is already rounded to whole texture units, 1024 to one unit of space under a default
// definition, which hides small float errors but can tip a value near a half to its neighbour.
static PIX2D TextureCoordinates(const CMappingDefinition &md, const CMappingVectors &mvDefault, const FLOAT3D &v)
{
  PIX2D vTex;
  md.GetTextureCoordinates(mvDefault, v, vTex);
  return vTex;
}

TEST(MappingVectors, DefaultFramesFollowThePlane)
{
  // The expected origin is the normal times the distance, as (0, -1, 0) with 2 gives (0, -2, 0).
  // In each row V cross U gives the normal, so swapping the axes would flip the plane.
  struct { FLOATplane3D pl; FLOAT3D vOrigin, vU, vV; } aCases[] = {
    {FLOATplane3D(FLOAT3D(0, 1, 0), 0), FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1), FLOAT3D(-1, 0, 0)},
    {FLOATplane3D(FLOAT3D(1, 0, 0), 5), FLOAT3D(5, 0, 0), FLOAT3D(0, 0, -1), FLOAT3D(0, -1, 0)},
    {FLOATplane3D(FLOAT3D(0, -1, 0), 2), FLOAT3D(0, -2, 0), FLOAT3D(0, 0, -1), FLOAT3D(-1, 0, 0)},
  };
  for (const auto &c : aCases) {
    const CMappingVectors mv = DefaultOf(c.pl);
    ExpectNear(mv.mv_vOrigin, c.vOrigin);
    ExpectNear(mv.mv_vUAxis, c.vU);
    ExpectNear(mv.mv_vVAxis, c.vV);
    FLOATplane3D plBack;
    mv.ToPlane(plBack);
    ExpectNear(plBack.Normal(), c.pl.Normal());
    EXPECT_NEAR(plBack.pl_distance, c.pl.pl_distance, 1e-5f);
  }
  // a slanted plane comes back too
  const FLOATplane3D plSlanted(FLOAT3D(0.6f, 0.48f, 0.64f), -3);
  // The normal is of unit length (0.36 + 0.2304 + 0.4096 = 1), which the comparison of normal and
  // distance after the round trip depends on.
  FLOATplane3D plBack;
  DefaultOf(plSlanted).ToPlane(plBack);
  ExpectNear(plBack.Normal(), plSlanted.Normal());
  EXPECT_NEAR(plBack.pl_distance, -3.0f, 1e-5f);
}

TEST(MappingDefinition, TextureAndSpaceCoordinatesAreInverse)
{
  const CMappingVectors mvFloor = DefaultOf(FLOATplane3D(FLOAT3D(0, 1, 0), 0));
  CMappingDefinition md;
  const FLOAT3D vPoint(0, 0, 1.5f);   // 1.5 along U
  EXPECT_EQ(TextureCoordinates(md, mvFloor, vPoint), PIX2D(1536, 0));
  md.md_fUShift = 0.5f;
  // The shift is subtracted: (1.5 - 0.5) * 1024 = 1024. Going back, 1024 / 1024 + 0.5 gives 1.5
  // again.
  EXPECT_EQ(TextureCoordinates(md, mvFloor, vPoint), PIX2D(1024, 0));
  FLOAT3D vBack;
  md.GetSpaceCoordinates(mvFloor, PIX2D(1024, 0), vBack);
  ExpectNear(vBack, vPoint);
  // halves of 1/1024 round to even
  EXPECT_EQ(TextureCoordinates(CMappingDefinition(), mvFloor, FLOAT3D(0, 0, 2.5f / 1024)), PIX2D(2, 0));
  EXPECT_EQ(TextureCoordinates(CMappingDefinition(), mvFloor, FLOAT3D(0, 0, 3.5f / 1024)), PIX2D(4, 0));

  // explicit texture axes and back, with a skewed, scaled definition
  CMappingDefinition mdSkewed;
  // The six values all differ, so a swapped pair or a lost sign shows up. The 2x2 part has
  // determinant 2 * 1.5 + 0.5 * 0.25 = 3.125, so it can be inverted.
  mdSkewed.md_fUFromS = 2;
  mdSkewed.md_fUFromT = 0.5f;
  mdSkewed.md_fVFromS = -0.25f;
  mdSkewed.md_fVFromT = 1.5f;
  mdSkewed.md_fUShift = 3;
  mdSkewed.md_fVShift = -1;
  CMappingVectors mv;
  mdSkewed.ToMappingVectors(mvFloor, mv);
  CMappingDefinition mdBack;
  mdBack.FromMappingVectors(mvFloor, mv);
  EXPECT_NEAR(mdBack.md_fUFromS, 2, 1e-5f);
  EXPECT_NEAR(mdBack.md_fUFromT, 0.5f, 1e-5f);
  EXPECT_NEAR(mdBack.md_fVFromS, -0.25f, 1e-5f);
  EXPECT_NEAR(mdBack.md_fVFromT, 1.5f, 1e-5f);
  EXPECT_NEAR(mdBack.md_fUShift, 3, 1e-5f);
  EXPECT_NEAR(mdBack.md_fVShift, -1, 1e-5f);
  // the mapping vectors give the same texture coordinates: u grows by one along U′
  EXPECT_EQ(TextureCoordinates(mdSkewed, mvFloor, mv.mv_vOrigin), PIX2D(0, 0));
  EXPECT_EQ(TextureCoordinates(mdSkewed, mvFloor, mv.mv_vOrigin + mv.mv_vUAxis), PIX2D(1024, 0));
  EXPECT_EQ(TextureCoordinates(mdSkewed, mvFloor, mv.mv_vOrigin + mv.mv_vVAxis), PIX2D(0, 1024));

  // the drawing frame: the origin has coordinates (0, 0), and on an orthonormal frame U′, V′
  // measure u and v
  CMappingVectors mvDraw, mvTransformed;
  md.MakeMappingVectors(mvFloor, mvDraw);
  EXPECT_EQ(TextureCoordinates(md, mvFloor, mvDraw.mv_vOrigin), PIX2D(0, 0));
  mdSkewed.TransformMappingVectors(mvFloor, mvTransformed);
  // The % operator is the dot product, so this measures how far the new origin lies from the
  // default one along U′, which must equal the U shift of 3.
  EXPECT_NEAR((mvTransformed.mv_vOrigin - mvFloor.mv_vOrigin) % mvTransformed.mv_vUAxis, 3, 1e-5f);
  EXPECT_NEAR((mvTransformed.mv_vOrigin - mvFloor.mv_vOrigin) % mvTransformed.mv_vVAxis, -1, 1e-5f);
}

TEST(MappingDefinition, EditorFormRoundTrips)
{
  CMappingDefinitionUI mdui;
  CMappingDefinition().ToUI(mdui);
  EXPECT_EQ(mdui.mdui_aURotation, 0.0f);
  EXPECT_EQ(mdui.mdui_aVRotation, 0.0f);
  EXPECT_EQ(mdui.mdui_fUStretch, 1.0f);
  EXPECT_EQ(mdui.mdui_fVStretch, 1.0f);

  // Angles are compared without wrapping, so -180 has to come back as -180 and not as 180.
  // Different angles or stretches for U and V cover skewed mappings.
  struct { ANGLE aU, aV; FLOAT fU, fV; } aCases[] = {
    {30, 30, 2, 2}, {-45, 10, 0.5f, 4}, {179, -179.5f, 1, 1}, {-180, 90, 3, 0.25f},
  };
  for (const auto &c : aCases) {
    // Initialisers follow the declaration order of the structure, where the V rotation precedes
    // the U rotation, the reverse of the row in aCases.
    CMappingDefinitionUI mduiIn = {c.aV, c.aU, c.fU, c.fV, 0.25f, -0.5f};
    CMappingDefinition md;
    md.FromUI(mduiIn);
    CMappingDefinitionUI mduiOut;
    md.ToUI(mduiOut);
    EXPECT_NEAR(mduiOut.mdui_aURotation, c.aU, 0.001f) << c.aU;
    EXPECT_NEAR(mduiOut.mdui_aVRotation, c.aV, 0.001f) << c.aV;
    EXPECT_NEAR(mduiOut.mdui_fUStretch, c.fU, 1e-5f);
    EXPECT_NEAR(mduiOut.mdui_fVStretch, c.fV, 1e-5f);
    EXPECT_EQ(mduiOut.mdui_fUShift, 0.25f);
    EXPECT_EQ(mduiOut.mdui_fVShift, -0.5f);
  }
  // (30, 30, 2, 2): rows turned by 30 degrees and halved
  CMappingDefinitionUI mdui30 = {30, 30, 2, 2, 0, 0};
  CMappingDefinition md;
  md.FromUI(mdui30);
  // A stretch of 2 halves the coefficients: 0.5 * cos 30° is about 0.433, and 0.5 * sin 30° is
  // 0.25, negative in U from T and positive in V from S.
  EXPECT_NEAR(md.md_fUFromS, 0.5f * std::cos(M_PI / 6), 1e-6f);
  EXPECT_NEAR(md.md_fUFromT, -0.25f, 1e-6f);
  EXPECT_NEAR(md.md_fVFromS, 0.25f, 1e-6f);
  EXPECT_NEAR(md.md_fVFromT, 0.5f * std::cos(M_PI / 6), 1e-6f);
}

TEST(MappingDefinition, EditingMovesTurnsAndCentresTheTexture)
{
  const CMappingVectors mvWall = DefaultOf(FLOATplane3D(FLOAT3D(1, 0, 0), 5));
  const FLOAT3D vCenter(5, 1.3f, -2.7f);

  CMappingDefinition md;
  md.md_fUShift = 0.1f;
  md.Center(mvWall, vCenter + FLOAT3D(3, 0, 0));   // off the plane: moved onto it first
  EXPECT_EQ(TextureCoordinates(md, mvWall, vCenter), PIX2D(0, 0));

  const PIX2D vBefore = TextureCoordinates(md, mvWall, FLOAT3D(5, 2, 0));
  md.Translate(mvWall, FLOAT3D(7, 0.5f, 0.25f));   // the normal part does nothing
  // The texture moves with the offset, so the point moved by the in-plane part (0, 0.5, 0.25) must
  // show what (5, 2, 0) showed before.
  EXPECT_EQ(TextureCoordinates(md, mvWall, FLOAT3D(5, 2.5f, 0.25f)), vBefore);

  CMappingDefinition mdTurned;
  // These shifts put the pivot at about (2458, -614), so a rotation that merely reset it to (0, 0)
  // would fail.
  mdTurned.md_fUShift = 0.3f;
  mdTurned.md_fVShift = -0.7f;
  const PIX2D vCenterBefore = TextureCoordinates(mdTurned, mvWall, vCenter);
  mdTurned.Rotate(mvWall, vCenter, 90);
  const PIX2D vCenterAfter = TextureCoordinates(mdTurned, mvWall, vCenter);
  EXPECT_NEAR(vCenterAfter(1), vCenterBefore(1), 1);
  EXPECT_NEAR(vCenterAfter(2), vCenterBefore(2), 1);
  CMappingDefinitionUI mdui;
  mdTurned.ToUI(mdui);
  EXPECT_NEAR(mdui.mdui_aURotation, 90.0f, 0.001f);
  EXPECT_NEAR(mdui.mdui_aVRotation, 90.0f, 0.001f);
}

TEST(MappingDefinition, ProjectedAndTransformedMappingsKeepPointsCoordinates)
{
  // cast from the floor onto a slanted plane along the floor's normal
  const FLOATplane3D plFloor(FLOAT3D(0, 1, 0), 0);
  const FLOATplane3D plSlanted(FLOAT3D(0.6f, 0.8f, 0), 2);
  CMappingDefinition mdFloor;
  mdFloor.md_fUFromT = 0.5f;
  mdFloor.md_fVShift = 0.25f;
  CMappingDefinition mdSlanted;
  mdSlanted.ProjectMapping(plFloor, mdFloor, plSlanted);
  const FLOAT3D aPoints[] = {FLOAT3D(1, 0, 2), FLOAT3D(-3, 0, 0.5f)};
  for (const FLOAT3D &v : aPoints) {
    // Solves 0.6x + 0.8y = 2 for y: x = 1 gives 1.75 and x = -3 gives 4.75.
    const FLOAT3D vAbove(v(1), (2 - 0.6f * v(1)) / 0.8f, v(3));   // straight above, on the slanted plane
    const PIX2D vOnFloor = TextureCoordinates(mdFloor, DefaultOf(plFloor), v);
    const PIX2D vOnSlanted = TextureCoordinates(mdSlanted, DefaultOf(plSlanted), vAbove);
    EXPECT_NEAR(vOnSlanted(1), vOnFloor(1), 1);
    EXPECT_NEAR(vOnSlanted(2), vOnFloor(2), 1);
  }

  // a polygon carried into another system keeps its texture where it was
  const CPlacement3D plTarget(FLOAT3D(3, -2, 1), ANGLE3D(90, 0, 0));
  const FLOATplane3D plWall(FLOAT3D(1, 0, 0), 5);
  CMappingDefinition md;
  md.md_fUFromS = 0.5f;
  md.md_fUShift = 0.125f;
  CMappingDefinition mdMoved = md;
  mdMoved.Transform(plWall, CPlacement3D(), plTarget);
  FLOATmatrix3D mInverse;
  MakeInverseRotationMatrix(mInverse, plTarget.pl_aOrientation);
  // The plane has to be expressed in the target system by hand: the normal is turned by the
  // inverse rotation, and the distance loses the target position's part along the normal, 5 - 3 =
  // 2.
  const FLOATplane3D plMoved(mInverse * plWall.Normal(), 5 - (plWall.Normal() % plTarget.pl_vPosition));
  const FLOAT3D vOnWall(5, 1.5f, -0.75f);
  const FLOAT3D vMoved = mInverse * (vOnWall - plTarget.pl_vPosition);
  const PIX2D vTexBefore = TextureCoordinates(md, DefaultOf(plWall), vOnWall);
  const PIX2D vTexAfter = TextureCoordinates(mdMoved, DefaultOf(plMoved), vMoved);
  EXPECT_NEAR(vTexAfter(1), vTexBefore(1), 1);
  EXPECT_NEAR(vTexAfter(2), vTexBefore(2), 1);
}

TEST(MappingDefinition, StoredForms)
{
  streamtest::EnableStreamsOnce();
  CTMemoryStream strm;
  CMappingDefinition md;
  md.md_fUFromT = 2;
  md.md_fVShift = -3;
  strm << md;
  // Six floats of four bytes each, with no header around them.
  EXPECT_EQ(strm.GetPos_t(), 24);
  strm.SetPos_t(0);
  CMappingDefinition mdRead;
  // A value that differs from the stored one, so the comparison fails if reading leaves the field
  // alone.
  mdRead.md_fUFromS = 9;
  strm >> mdRead;
  EXPECT_EQ(memcmp(&mdRead, &md, sizeof(md)), 0);

  // the old form: an unused value, a rotation and offsets taken the other way round
  struct { FLOAT afOld[4]; FLOAT afExpected[6]; } aCases[] = {
    {{123, 0, 0.25f, 0.5f}, {1, 0, 0, 1, -0.25f, -0.5f}},
    {{0, 90, 1, 0}, {-4.371139e-08f, -1, 1, -4.371139e-08f, -1, 0}},
  };
  for (const auto &c : aCases) {
    CTMemoryStream strmOld;
    strmOld.Write_t(c.afOld, sizeof(c.afOld));
    strmOld.SetPos_t(0);
    CMappingDefinition mdOld;
    mdOld.ReadOld_t(strmOld);
    EXPECT_EQ(strmOld.GetPos_t(), 16);
    // Indexing from the first coefficient relies on the six floats lying next to each other in the
    // order of afExpected: U from S and T, V from S and T, then both shifts.
    const FLOAT *afRead = &mdOld.md_fUFromS;
    for (int i = 0; i < 6; i++) {
      EXPECT_NEAR(afRead[i], c.afExpected[i], 1e-7f) << i;
    }
  }
}

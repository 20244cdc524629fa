#include <Engine/Math/Placement.h>
#include "../Base/StreamTestSupport.h"
#include "VectorTestSupport.h"

TEST(Placement, LerpTurnsTheShortWayFromTheStartAngle)
{
  struct { ANGLE a0, a1; FLOAT fFactor; ANGLE aResult; } aCases[] = {
    {350, 10, 0.5f, 360},
    {-170, 170, 0.5f, -180},
    {10, 350, 0.5f, 0},
    {720, 90, 1.0f, 810},     // the start's own range is kept
    {0, 180, 0.5f, 90},
  };
  for (const auto &c : aCases) {
    CPlacement3D pl;
    const CPlacement3D pl0(FLOAT3D(0, 0, 0), ANGLE3D(c.a0, c.a0, c.a0));
    const CPlacement3D pl1(FLOAT3D(2, 4, -6), ANGLE3D(c.a1, c.a1, c.a1));
    pl.Lerp(pl0, pl1, c.fFactor);
    EXPECT_EQ(pl.pl_aOrientation, ANGLE3D(c.aResult, c.aResult, c.aResult)) << c.a0 << " to " << c.a1;
    EXPECT_EQ(pl.pl_vPosition, FLOAT3D(2, 4, -6) * c.fFactor);
  }
}

TEST(Placement, ConversionsBetweenSystemsAreInverse)
{
  const CPlacement3D plRef(FLOAT3D(10, -5, 3), ANGLE3D(30, 20, -10));
  const CPlacement3D plStart(FLOAT3D(1, 2, 3), ANGLE3D(45, -15.25f, 5.5f));

  CPlacement3D pl = plStart;
  pl.RelativeToAbsolute(plRef);
  EXPECT_NE(pl.pl_vPosition, plStart.pl_vPosition);
  pl.AbsoluteToRelative(plRef);
  ExpectNear(pl.pl_vPosition, plStart.pl_vPosition);
  EXPECT_EQ(pl.pl_aOrientation, plStart.pl_aOrientation);   // exact again after the snap

  // relative to relative is the same as out of one system and into the other
  const CPlacement3D plTarget(FLOAT3D(-4, 0, 8), ANGLE3D(-60, 0, 15));
  CPlacement3D plDirect = plStart, plInTwoSteps = plStart;
  plDirect.RelativeToRelativeSmooth(plRef, plTarget);
  plInTwoSteps.RelativeToAbsoluteSmooth(plRef);
  plInTwoSteps.AbsoluteToRelativeSmooth(plTarget);
  ExpectNear(plDirect.pl_vPosition, plInTwoSteps.pl_vPosition);
  ExpectNear(plDirect.pl_aOrientation, plInTwoSteps.pl_aOrientation, 1e-3f);

  // an object in front of a viewer turned by heading 90 is straight ahead in its system
  CPlacement3D plAhead(FLOAT3D(-10, 0, 0), ANGLE3D(0, 0, 0));
  plAhead.AbsoluteToRelative(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(90, 0, 0)));
  ExpectNear(plAhead.pl_vPosition, FLOAT3D(0, 0, -10));
  EXPECT_EQ(plAhead.pl_aOrientation, ANGLE3D(-90, 0, 0));

  // the smooth twins keep angles off the 0.25 grid
  CPlacement3D plSmooth(FLOAT3D(0, 0, 0), ANGLE3D(0.1f, 0, 0));
  plSmooth.RelativeToAbsoluteSmooth(CPlacement3D());
  EXPECT_NEAR(plSmooth.pl_aOrientation(1), 0.1f, 1e-5f);
  plSmooth.RelativeToAbsolute(CPlacement3D());
  EXPECT_EQ(plSmooth.pl_aOrientation(1), 0.0f);
}

TEST(Placement, RotationsAndTranslationsUseTheirAxes)
{
  // pitch up, then heading: about the absolute axes the heading turns the whole body
  CPlacement3D plTrackBall(FLOAT3D(0, 0, 0), ANGLE3D(0, 30, 0));
  plTrackBall.Rotate_TrackBall(ANGLE3D(90, 0, 0));
  EXPECT_EQ(plTrackBall.pl_aOrientation, ANGLE3D(90, 30, 0));
  // about its own axes, a heading turn of a pitched body also banks it
  CPlacement3D plAirplane(FLOAT3D(0, 0, 0), ANGLE3D(0, 30, 0));
  plAirplane.Rotate_Airplane(ANGLE3D(90, 0, 0));
  FLOAT3D vForward;
  AnglesToDirectionVector(plAirplane.pl_aOrientation, vForward);
  ExpectNear(vForward, FLOAT3D(-1, 0, 0));

  CPlacement3D plHPB(FLOAT3D(0, 0, 0), ANGLE3D(350, 0, 0));
  plHPB.Rotate_HPB(ANGLE3D(20, 5, 0));
  EXPECT_EQ(plHPB.pl_aOrientation, ANGLE3D(370, 5, 0));   // no wrapping

  CPlacement3D pl(FLOAT3D(1, 1, 1), ANGLE3D(90, 0, 0));
  pl.Translate_OwnSystem(FLOAT3D(0, 0, -2));              // two steps forward, towards −x
  ExpectNear(pl.pl_vPosition, FLOAT3D(-1, 1, 1));
  pl.Translate_AbsoluteSystem(FLOAT3D(0, 0, -2));
  ExpectNear(pl.pl_vPosition, FLOAT3D(-1, 1, -1));
}

TEST(Placement, StreamsAsSixFloats)
{
  streamtest::EnableStreamsOnce();
  const CPlacement3D pl(FLOAT3D(1, 2, 3), ANGLE3D(4, 5, 6));
  CTMemoryStream strm;
  strm << pl;
  EXPECT_EQ(strm.GetPos_t(), 24);
  strm.SetPos_t(0);
  FLOAT af[6];
  strm.Read_t(af, sizeof(af));
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(af[i], FLOAT(i + 1));
  }
  strm.SetPos_t(0);
  CPlacement3D plRead;
  strm >> plRead;
  EXPECT_EQ(plRead, pl);
}

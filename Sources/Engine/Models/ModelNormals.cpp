// Vertex normals of model files: 8-bit vertices index the table of normals, 16-bit vertices
// pack a normal as two angle codes, heading and pitch, each of 255 steps over 360 degrees.

#include <Engine/Models/ModelData.h>
#include <Engine/Math/Functions.h>

#include <math.h>

INDEX GouraudNormal(const FLOAT3D &vNormal)
{
  // only a larger dot product replaces the best, so the first of equal maxima wins and a
  // vector that no entry faces gives 0
  FLOAT fBest = 0.0f;
  INDEX iBest = 0;
  for (INDEX i = 0; i < MAX_GOURAUDNORMALS; i++) {
    const FLOAT fDot = vNormal % avGouraudNormals[i];
    if (fDot > fBest) {
      fBest = fDot;
      iBest = i;
    }
  }
  return iBest;
}

void CompressNormal_HQ(const FLOAT3D &vNormal, UBYTE &ubH, UBYTE &ubP)
{
  const DOUBLE dRadToDeg = 180.0 / 3.14159265358979323846;
  const DOUBLE dY = Clamp((DOUBLE)vNormal(2), -1.0, 1.0);
  const DOUBLE dPitch = asin(dY) * dRadToDeg;
  // straight up or down the heading is undefined; those normals take heading 0
  DOUBLE dHeading = 0.0;
  if (vNormal(2) <= 0.99f && vNormal(2) >= -0.99f) {
    dHeading = atan2(-(DOUBLE)vNormal(1), -(DOUBLE)vNormal(3)) * dRadToDeg;
  }
  ubH = (UBYTE)(INDEX)((dHeading / 360.0 + 0.5) * 255.0);
  ubP = (UBYTE)(INDEX)((dPitch / 360.0 + 0.5) * 255.0);
}

void DecompressNormal_HQ(FLOAT3D &vNormal, UBYTE ubH, UBYTE ubP)
{
  const DOUBLE dDegToRad = 3.14159265358979323846 / 180.0;
  const DOUBLE dH = (ubH / 255.0 * 360.0 - 180.0) * dDegToRad;
  const DOUBLE dP = (ubP / 255.0 * 360.0 - 180.0) * dDegToRad;
  vNormal = FLOAT3D((FLOAT)(-sin(dH) * cos(dP)), (FLOAT)sin(dP), (FLOAT)(-cos(dH) * cos(dP)));
}

INDEX GetBit(ULONG ulMask)
{
  for (INDEX i = 0; i < 32; i++) {
    if (ulMask & (1UL << i)) {
      return i;
    }
  }
  return 0;
}

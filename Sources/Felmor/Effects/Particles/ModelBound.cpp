// Particles on a model's surface, one on every vertex or every n-th of its pose in this frame:
// a dying creature dissolving, a player materialising, fire over a body or a burning patch of
// wall, a power-up's glow, the summoner's departure and the air elemental's body.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/ModelInstance.h>

#include <algorithm>
#include <cmath>

// Draws effects as squares queued on a model's vertices, with fades, sizes and colours worked out
// from the lerped time and the shared star table. A vertex effect makes its early returns first,
// then fills the shared avVertices, queues its squares, empties the array and flushes. EndVertices
// does the last two, except for the air elemental, which has to sort in between. The burning brush
// takes its points from the caller and leaves the array alone. The drawers given a CModelObject
// need no entity, only a placement from which they build the rotation matrix.
static BOOL IsSkeletal(CEntity *pen)
{
  // The render type alone is not enough: without a model instance the entity is handled through
  // its ordinary model object.
  return IsSkaModelRenderType(pen->GetRenderType()) && pen->en_pmiModelInstance != NULL;
}

// The entity's model (or skeletal model) is still drawn at that mip factor.
static BOOL IsEntityModelVisible(CEntity *pen, FLOAT fMipFactor)
{
  if (IsSkeletal(pen)) {
    return pen->en_pmiModelInstance->IsModelVisible(fMipFactor);
  }
  return pen->en_pmoModelObject->IsModelVisible(fMipFactor);
}

// The box of the model as it stands now: a skeletal model's collision box, else bAllFrames the
// entity's box, otherwise the box of the frame shown.
static FLOATaabbox3D ModelBox(CEntity *pen, BOOL bEntityBox)
{
  FLOATaabbox3D box;
  // For a skeletal model bEntityBox makes no difference; it only chooses between the two boxes of
  // an ordinary model.
  if (IsSkeletal(pen)) {
    pen->en_pmiModelInstance->GetCurrentColisionBox(box);
  } else if (bEntityBox) {
    pen->GetBoundingBox(box);
  } else if (pen->en_pmoModelObject != NULL) {
    pen->en_pmoModelObject->GetCurrentFrameBBox(box);
  }
  return box;
}

// Axes count from 1, as the matrix columns do: 1 is right, 2 up, 3 back.
static FLOAT3D AxisOf(const FLOATmatrix3D &m, INDEX iAxis)
{
  return FLOAT3D(m(1, iAxis), m(2, iAxis), m(3, iAxis));
}

// The matrix comes by value, so the caller's stays as it was. The transpose of a rotation is its
// inverse, which takes a world offset into the entity's own axes.
static FLOATmatrix3D Transposed(FLOATmatrix3D m)
{
  m.Transpose();
  return m;
}

static void EndVertices(void)
{
  // The squares already hold their positions, so the array can be emptied before they are drawn;
  // the next effect then starts from an empty one.
  avVertices.PopAll();
  Particle_Flush();
}

// The flame animation's cell of the fire atlas, 32 frames of 128 x 256.
static void SetFireFrame(FLOAT fRandom, FLOAT tmNow)
{
  // The random value picks the starting frame and time advances it by 16 frames a second, so the
  // cycle takes two seconds. With 0.25 at time 0 the frame is 0.75 * 32 = 24, which is column 0 of
  // row 3.
  const INDEX iFrame = ParticleModulo((fRandom + 0.5f) * 32.0f + 16.0f * tmNow, 32);
  Particle_SetTexturePart(128, 256, iFrame % 8, iFrame / 8);
}

// ---------------------------------------------------------------------------------------------

void Particles_Death(CEntity *pen, FLOAT tmStart)
{
  const FLOAT fMipFactor = Particle_GetMipFactor();
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  // Leaving here, before the vertices are fetched, means there is nothing to pop or flush.
  if (!IsEntityModelVisible(pen, fMipFactor) || T < 0.0f || T > 3.25f) {
    return;
  }
  pen->GetModelVerticesAbsolute(avVertices, 0.05f, fMipFactor);
  const FLOAT fHeight = ModelBox(pen, FALSE).Size()(2);
  PrepareWholeTexture(_toStar07, PBT_ADDITIVE);

  FLOAT fFade = 1.0f;
  if (T <= 1.0f) {
    fFade = T;
  } else if (T >= 1.75f) {
    // Full from 1 s to 1.75 s, then out over 1.5 s: at 2.5 s the fade is 0.75 / 1.5 = 0.5. It
    // scales both the colour and the size of the squares.
    fFade = (3.25f - T) / 1.5f;
  }
  const COLOR col = ParticleGrey(ParticleByte(255.0f * fFade), 255);
  // The swirl starts only after the first second. The test also keeps a negative base out of pow,
  // which with the exponent 2.5 would give NaN.
  const FLOAT fSpeed = T >= 1.0f ? (FLOAT)std::pow(T - 1.0f, 2.5f) : 0.0f;
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOATmatrix3D mT = Transposed(m);
  const INDEX ctVertices = avVertices.Count();
  // The step follows the mip factor, so a distant model gets fewer squares: 2.5 visits vertices 0,
  // 2, 5, 7, 10. Below 1 it would draw vertices twice, and at 0 the loop would never end.
  const FLOAT fStep = std::max(fMipFactor, 1.0f);
  for (FLOAT v = 0.0f; v < ctVertices; v += fStep) {
    // Later vertices run up to twice as far ahead as the first, which pulls the shape apart. At 2
    // s the speed is 1, so a goes from 4 at the first vertex to nearly 8 at the last.
    const FLOAT a = T < 1.0f ? 0.0f : (v / ctVertices + 1.0f) * fSpeed * 4.0f;
    FLOAT3D d = mT * (avVertices[(INDEX)v] - vCenter);
    // Draws the vertex in towards the centre, but only once a passes 5; at 8 the offset is divided
    // by 1.6.
    d /= std::max(0.2f * a, 1.0f);
    const FLOAT fCos = std::cos(2.0f * a), fSin = std::sin(2.0f * a);
    // Turns the offset by 2 * a radians about the entity's own up axis and lifts it in proportion
    // to the model's height. This works because d is in the entity's axes; m takes it back to the
    // world below.
    const FLOAT3D vTurned(d(1) * fCos - d(3) * fSin, d(2) + a * fHeight * 0.075f, d(3) * fCos + d(1) * fSin);
    Particle_RenderSquare(vCenter + m * vTurned, 0.1f * fFade, 0.0f, col);
  }
  EndVertices();
}

// Unlike the death effect, the squares stay on the vertices and only the fade changes: in over 2
// s, full until 5 s, out by 10 s.
void Particles_Appearing(CEntity *pen, FLOAT tmStart)
{
  const FLOAT fMipFactor = Particle_GetMipFactor();
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  if (!IsEntityModelVisible(pen, fMipFactor) || T < 0.0f || T > 10.0f) {
    return;
  }
  pen->GetModelVerticesAbsolute(avVertices, 0.05f, fMipFactor);
  PrepareWholeTexture(_toStar07, PBT_ADDITIVE);
  FLOAT fFade = 1.0f;
  if (T <= 2.0f) {
    fFade = T / 2.0f;
  } else if (T >= 5.0f) {
    fFade = (10.0f - T) * 0.2f;
  }
  const COLOR col = ParticleGrey(ParticleByte(255.0f * fFade), 255);
  const INDEX ctVertices = avVertices.Count();
  const FLOAT fStep = std::max(fMipFactor, 1.0f);
  for (FLOAT v = 0.0f; v < ctVertices; v += fStep) {
    Particle_RenderSquare(avVertices[(INDEX)v], 0.1f * fFade, 0.0f, col);
  }
  EndVertices();
}

// How big a model is for its flames: 0 up to a diagonal of 2, 1 from 12 on.
static FLOAT BurningSizeFactor(const FLOATaabbox3D &box)
{
  const FLOAT fDiagonal = box.Size().Length();
  // Linear in between: a diagonal of 7 gives 0.5.
  return fDiagonal >= 2.0f ? (std::min(fDiagonal, 12.0f) - 2.0f) / 10.0f : 0.0f;
}

// The vertex step of the flames: one vertex in 2 for a large dense model, in 14 for a small
// sparse one.
static INDEX BurningStep(FLOAT fSizeFactor, INDEX ctVertices)
{
  // From 1 at 500 vertices or fewer down to 0 at 1000 or more; 750 give 0.5.
  const FLOAT n = 1.0f - (std::clamp(ctVertices, (INDEX)500, (INDEX)1000) - 500) / 500.0f;
  // A diagonal of 12 with 500 vertices gives (2 - 1 - 1) * 6 + 2 = 2, and a diagonal of 2 with
  // 1000 vertices gives (2 - 0 - 0) * 6 + 2 = 14. The result is never below 2, so the loops that
  // use it always move on.
  return (INDEX)((2.0f - fSizeFactor - n) * 6.0f + 2.0f);
}

void Particles_Burning(CEntity *pen, FLOAT fPower, FLOAT fBrightness)
{
  // No offset along the normals and mip factor 0: the flames are thinned by iStep, not by
  // distance.
  pen->GetModelVerticesAbsolute(avVertices, 0.0f, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vUp = AxisOf(pen->GetRotationMatrix(), 2);
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  Particle_PrepareTexture(&_toFire, PBT_ADDITIVE);

  const FLOATaabbox3D box = ModelBox(pen, TRUE);
  // a flat box would make every flame's height infinite
  const FLOAT fHeight = std::max(box.Size()(2), 0.01f);
  const INDEX ctVertices = avVertices.Count();
  const FLOAT l = BurningSizeFactor(box);
  const INDEX iStep = IsOfClass(pen, "Werebull") ? 2 : BurningStep(l, ctVertices);
  // The flame size at the model's top. With l = 0, height 1 and power 1 it is 0.125 + 0.2 + 0.125
  // = 0.45. Models lower than 1 count as 1 in the power term.
  const FLOAT fBase = (l + 1.0f) * (l + 1.0f) * 0.125f + std::max((FLOAT)std::pow(fHeight, 0.25f), 1.0f) * fPower / 5.0f +
                      0.125f;
  const COLOR col = ParticleGrey(ParticleByte(255.0f * fBrightness), 255);
  for (INDEX j = 0; j < ctVertices; j += iStep) {
    const FLOAT3D &vVertex = avVertices[j];
    // Flames grow with height above the entity's position: an eighth of the base size there, the
    // whole of it one model height up, and 0.5625 of it halfway.
    const FLOAT fSize = ((vVertex(2) - vCenter(2)) / fHeight * 0.875f + 0.125f) * fBase * fBrightness;
    // The cell applies to the squares queued after it, so it has to be set before each one. The
    // vertex's own random value keeps neighbouring flames out of step.
    SetFireFrame(ParticleStar(j)(1), tmNow);
    Particle_RenderSquare(vVertex + vUp * (2.0f * fSize), fSize, 0.0f, col, 2.0f);
  }
  EndVertices();
}

void Particles_Burning_Comp(CModelObject *pmo, FLOAT fSize, CPlacement3D plPlacement)
{
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, plPlacement.pl_aOrientation);
  pmo->GetModelVertices(avVertices, m, plPlacement.pl_vPosition, 0.0f, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vUp = AxisOf(m, 2);
  Particle_PrepareTexture(&_toFire, PBT_ADDITIVE);
  FLOATaabbox3D box;
  // The box over all frames, so that flame sizes don't jump as the animation changes the current
  // one.
  pmo->GetAllFramesBBox(box);
  const FLOAT fHeight = std::max(box.Size()(2), 0.01f);
  const INDEX ctVertices = avVertices.Count();
  const INDEX iStep = BurningStep(BurningSizeFactor(box), ctVertices);
  for (INDEX j = 0; j < ctVertices; j += iStep) {
    const FLOAT3D &vVertex = avVertices[j];
    const FLOAT e = ((vVertex(2) - plPlacement.pl_vPosition(2)) / fHeight * 0.875f + 0.125f) * fSize;
    SetFireFrame(ParticleStar(j)(1), tmNow);
    Particle_RenderSquare(vVertex + vUp * (2.0f * e), e, 0.0f, 0xFFFFFFFF, 2.0f);
  }
  EndVertices();
}

void Particles_BrushBurning(CEntity *pen, FLOAT3D avPoints[], INDEX ctPoints, FLOAT3D vPlaneNormal, FLOAT fPower,
                            FLOAT fBrightness)
{
  (void)fPower;
  // The points are in the parent's space, so the flames move and turn with it; without a parent
  // they have no place.
  CEntity *penParent = pen->GetParent();
  if (penParent == NULL) {
    return;
  }
  FLOAT3D vGravity(0.0f, -1.0f, 0.0f);
  if (IsDerivedFromClass(pen, "MovableEntity")) {
    vGravity = ((CMovableEntity *)pen)->en_vGravityDir;
  }
  // a ceiling burns from its top, which nobody sees
  if (vGravity % vPlaneNormal > 0.0f) {
    return;
  }
  // Between vectors * is the cross product and % the dot product. The two cross products leave the
  // part of the normal square to gravity, which points straight out of the wall: gravity (0, -1,
  // 0) and normal (1, 0, 0) give (1, 0, 0).
  const FLOAT3D vCross = vGravity * vPlaneNormal;
  FLOAT3D vOut(0.0f, 0.0f, 0.0f);
  // On a floor the normal runs along gravity, the cross product is almost zero and has no usable
  // direction, so the flames just stand upright.
  if (vCross.Length() > 0.01f) {
    vOut = (vCross * vGravity).SafeNormalize();
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const CPlacement3D plParent = penParent->GetLerpedPlacement();
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, plParent.pl_aOrientation);
  Particle_PrepareTexture(&_toFire, PBT_ADDITIVE);
  const FLOAT f = std::clamp(fBrightness, 0.0f, 1.0f);
  for (INDEX j = 0; j < ctPoints; j++) {
    // Starting from the entity's id gives each patch its own pattern, and the same one in every
    // frame.
    const FLOAT3D &r = ParticleStar(pen->en_ulID + j);
    const FLOAT s = r(1) * 0.3f + 0.25f;
    const FLOAT3D vPos = plParent.pl_vPosition + m * avPoints[j] - vGravity * (s * f * 2.0f) + vOut * (s * f);
    // Red stays full while green and blue vary slightly from flame to flame: a star value of 0
    // gives 240.
    const COLOR col = ParticleRGBA(ParticleByte(255.0f * f), ParticleByte(((r(2) + 0.5f) * 32.0f + 224.0f) * f),
                                   ParticleByte(((r(3) + 0.5f) * 32.0f + 224.0f) * f), 255);
    SetFireFrame(r(1), tmNow);
    Particle_RenderSquare(vPos, s * f, 0.0f, col, 2.0f);
  }
  Particle_Flush();
}

// The glow's opacity: steady, then blinking through the last five seconds before the end.
static UBYTE GlowAlpha(FLOAT tmEnd, FLOAT tmNow)
{
  if (tmEnd - tmNow < 5.0f) {
    // With 5 s left the angle is 5 * 5.6548667, nine times pi, so the cosine is -1 and the opacity
    // 255: blinking joins the steady glow without a jump. At the end it reaches 0. A blink takes
    // about 1.1 s.
    return (UBYTE)std::lround((0.5f - 0.5f * std::cos((tmEnd - tmNow) * 5.6548667f)) * 255.0f);
  }
  return 255;
}

static void RenderGlowVertices(FLOAT tmEnd, FLOAT fSize, FLOAT fVertexStep, COLOR col, FLOAT tmNow)
{
  const UBYTE ubAlpha = GlowAlpha(tmEnd, tmNow);
  // a step below one would never move on
  const INDEX iStep = std::max((INDEX)fVertexStep, (INDEX)1);
  const INDEX ctVertices = avVertices.Count();
  for (INDEX j = 0; j < ctVertices - 1; j += iStep) {
    // The opacity is or-ed into the lowest byte, so col has to come with that byte zero.
    Particle_RenderSquare(avVertices[j], (ParticleStar(j)(3) + 1.0f) * fSize, 0.0f, col | ubAlpha);
  }
}

void Particles_ModelGlow(CEntity *pen, FLOAT tmEnd, ParticleTexture ptTexture, FLOAT fSize, FLOAT fVertexStep, FLOAT fNormalOffset,
                         COLOR col)
{
  const FLOAT fMipFactor = Particle_GetMipFactor();
  if (!IsEntityModelVisible(pen, fMipFactor) || !SetupParticleTextureWithAddAlpha(ptTexture)) {
    return;
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  // A wave of 300 degrees a second, one swing in 1.2 s. It moves the glow between 0.5 and 1.5
  // times fNormalOffset from the surface.
  const FLOAT q = std::sin(-300.0f * tmNow * PARTICLE_PI / 180.0f);
  pen->GetModelVerticesAbsolute(avVertices, (q * 0.5f + 1.0f) * fNormalOffset, fMipFactor);
  RenderGlowVertices(tmEnd, fSize, fVertexStep, col, tmNow);
  EndVertices();
}

void Particles_ModelGlow2(CModelObject *pmo, CPlacement3D plPlacement, FLOAT tmEnd, ParticleTexture ptTexture, FLOAT fSize,
                          FLOAT fVertexStep, FLOAT fNormalOffset, COLOR col)
{
  if (!SetupParticleTextureWithAddAlpha(ptTexture)) {
    return;
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT q = std::sin(-300.0f * tmNow * PARTICLE_PI / 180.0f);
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, plPlacement.pl_aOrientation);
  // Mip factor 0: here only fVertexStep thins the glow, not the distance.
  pmo->GetModelVertices(avVertices, m, plPlacement.pl_vPosition, (q * 0.5f + 1.0f) * fNormalOffset, 0.0f);
  RenderGlowVertices(tmEnd, fSize, fVertexStep, col, tmNow);
  EndVertices();
}

void Particles_SummonerDisappear(CEntity *pen, FLOAT tmStart)
{
  const FLOAT fMipFactor = Particle_GetMipFactor();
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  if (!IsEntityModelVisible(pen, fMipFactor) || T > 4.0f) {
    return;
  }
  PrepareWholeTexture(_toZEStar01, PBT_ADDITIVE_ALPHA);
  const FLOAT a = ParticleFrac(T / 4.0f);
  FLOAT fSink = 0.0f, fSpread = 0.0f;
  // Nothing moves for the first 0.8 s. Past that the logarithm's argument is positive, as it must
  // be.
  if (a > 0.2f) {
    fSink = 100.0f * (a - 0.2f) * (a - 0.2f);
    // Bursts outwards, then slows: about 15 at a = 0.3 and 20 at a = 0.7, while the sinking speeds
    // up from 1 to 25.
    fSpread = (std::log(a - 0.2f) * 0.0506f + 0.351f) * 64.0f;
  }
  // none before the start and from 4 s on
  const FLOAT x = T / 4.0f;
  // Scales both size and opacity: in over the first second, out over the last 0.4 s.
  FLOAT fEnvelope = 1.0f;
  if (!(T >= 0.0f && T < 4.0f)) {
    fEnvelope = 0.0f;
  } else if (x < 0.25f) {
    fEnvelope = std::min(4.0f * x, 1.0f);
  } else if (x > 0.9f) {
    fEnvelope = std::clamp((1.0f - x) / 0.1f, 0.0f, 1.0f);
  }
  pen->GetModelVerticesAbsolute(avVertices, 0.05f, fMipFactor);
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOATmatrix3D mT = Transposed(m);
  const FLOAT3D vUp = AxisOf(m, 2);
  CTextureData *ptdGradient = _toSummonerDisappearGradient.GetData();
  // The gradient's row 1 gives a colour for the moment, row 0 one for each vertex. Its alpha is
  // cleared because the two are added later, and opacity should come from the vertex alone.
  const COLOR colTime = ptdGradient->GetTexel((INDEX)(255.0f * a), 1) & 0xFFFFFF00;
  const INDEX ctVertices = avVertices.Count();
  for (INDEX j = 0; j < ctVertices; j++) {
    const FLOAT3D &r = ParticleStar(j);
    FLOAT3D d = mT * (avVertices[j] - vCenter);
    // Widens ten times as much sideways as upwards: a spread of 20 makes the cloud 21 times as
    // wide and 3 times as high.
    d(1) *= fSpread + 1.0f;
    d(2) *= fSpread / 10.0f + 1.0f;
    d(3) *= fSpread + 1.0f;
    const FLOAT3D vPos = vCenter + m * d - vUp * fSink;
    const FLOAT b = std::sin((r(1) * 360.0f + r(2) * 128.0f * 360.0f * a) * PARTICLE_PI / 180.0f);
    // The twinkling deepens with time: at the wave's peak the opacity is 1 - a, at its trough it
    // stays full.
    const UBYTE ubAlpha = ParticleByte(((b + 1.0f) * a * -0.5f + 1.0f) * 255.0f * fEnvelope);
    const COLOR colParticle = (ptdGradient->GetTexel(ParticleTableIndex(j) % 255, 0) & 0xFFFFFF00) | ubAlpha;
    Particle_RenderSquare(vPos, (r(3) + 1.0f) * 2.0f * fEnvelope, 0.0f, AddColors(colParticle, colTime));
  }
  EndVertices();
}

// One swirl of the air elemental's body: a twister cell turning on its own.
static void RenderTwisterParticle(INDEX j, const FLOAT3D &vPos, FLOAT fSize, COLOR col, FLOAT tmNow)
{
  const INDEX i = ParticleTableIndex(j);
  const FLOAT3D &r = afStarsPositions[i];
  // Cells 1 to 7 of the top row are used, never cell 0.
  Particle_SetTexturePart(128, 128, i % 7 + 1, 0);
  // The sign decides which way the swirl turns; a star value of exactly 0 leaves it still.
  const FLOAT fSign = r(1) > 0.0f ? 1.0f : (r(1) < 0.0f ? -1.0f : 0.0f);
  const FLOAT fRotation = (std::fabs(r(2)) + 1.0f) * fSign * 720.0f * tmNow;
  FLOAT fParticleSize = (r(1) + 1.5f) * 2.0f * fSize;
  // The last four of the seven cells are drawn at a fifth of the size.
  if (i % 7 >= 3) {
    fParticleSize /= 5.0f;
  }
  Particle_RenderSquare(vPos, fParticleSize, fRotation, col);
}

static COLOR TwisterColor(INDEX j)
{
  const FLOAT3D &r = ParticleStar(j);
  // The gradient's own alpha is replaced by 0xBF, about three quarters opaque.
  return (ParticleGradient(_toTwisterGradient, (INDEX)((r(3) + 0.5f) * 1024.0f)) & 0xFFFFFF00) | 0xBF;
}

void Particles_AirElemental(CEntity *pen, FLOAT fSize, FLOAT fUnused, FLOAT tmGrowStart, COLOR col)
{
  (void)fUnused;
  pen->GetModelVerticesAbsolute(avVertices, 0.0f, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vUp = AxisOf(pen->GetRotationMatrix(), 2);
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  // Before the growth starts this stays 0, which keeps the body at its own size and in its place.
  const FLOAT d = std::max(tmNow - tmGrowStart, 0.0f);
  FLOAT fExpand = 1.0f, fRise = 0.0f;
  if (d > 0.0f) {
    // The logarithm of 0.22313017 is -1.5, so growth sets in at a factor of 2; after one second it
    // is about 6.6, ever slower from there.
    fExpand = (std::log(2.0f * d + 0.22313017f) + 2.5f) * 2.0f;
    // Subtracted along the up axis below, so the body moves down, 150 units after one second.
    fRise = ((d + 1.0f) * (d + 1.0f) - 1.0f) * 50.0f;
  }
  Particle_PrepareTexture(&_toTwister, PBT_ALPHA_BLEND);
  const INDEX ctVertices = avVertices.Count();
  for (INDEX j = 0; j < ctVertices; j++) {
    const FLOAT3D vPos = vCenter + (avVertices[j] - vCenter) * fExpand - vUp * fRise;
    RenderTwisterParticle(j, vPos, fSize, MulColors(TwisterColor(j), col), tmNow);
  }
  avVertices.PopAll();
  // Alpha blending depends on the drawing order, so the swirls are sorted before the flush.
  Particle_Sort(FALSE);
  Particle_Flush();
}

void Particles_AirElemental_Comp(CModelObject *pmo, FLOAT fSize, FLOAT fUnused, CPlacement3D plPlacement)
{
  (void)fUnused;
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, plPlacement.pl_aOrientation);
  pmo->GetModelVertices(avVertices, m, plPlacement.pl_vPosition, 0.0f, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  Particle_PrepareTexture(&_toTwister, PBT_ALPHA_BLEND);
  const INDEX ctVertices = avVertices.Count();
  for (INDEX j = 0; j < ctVertices; j++) {
    // Keeps only the red channel of the swirl's colour, with the same opacity.
    RenderTwisterParticle(j, avVertices[j], fSize, (TwisterColor(j) & 0xFF000000) | 0xBF, tmNow);
  }
  avVertices.PopAll();
  Particle_Sort(FALSE);
  Particle_Flush();
}

#include <Engine/Graphics/GfxDevice_internal.h>

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

static BOOL OpenGLRuns(void)
{
  return _pGfx != NULL && _pGfx->gl_eCurrentAPI == GAT_OGL;
}

void devSetViewport(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglViewport(pixX, pixY, pixWidth, pixHeight);
  pglScissor(pixX, pixY, pixWidth, pixHeight);
}

void devSetScissor(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglScissor(pixX, pixY, pixWidth, pixHeight);
}

void devClearColorBuffer(COLOR col)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglClearColor((col >> 24 & 0xFF) / 255.0f, (col >> 16 & 0xFF) / 255.0f, (col >> 8 & 0xFF) / 255.0f, 1.0f);
  pglClear(GL_COLOR_BUFFER_BIT);
}

void devClearDepthBuffer(FLOAT fDepth)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglClearDepth(fDepth);
  pglClearStencil(0);
  pglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void devReadColorBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, UBYTE *pubRGB)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglReadPixels(pixX, pixY, pixWidth, pixHeight, GL_RGB, GL_UNSIGNED_BYTE, pubRGB);
}

void devReadDepthBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, FLOAT *pfDepth)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglReadPixels(pixX, pixY, pixWidth, pixHeight, GL_DEPTH_COMPONENT, GL_FLOAT, pfDepth);
}

void devDisableMultisample(void)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglDisable(GL_MULTISAMPLE_3DFX);
}

void devBegin(GfxPrimitive ePrimitive)
{
  static const GLenum aePrimitives[] = {GL_POINTS, GL_LINES, GL_TRIANGLE_STRIP};
  if (!OpenGLRuns() || ePrimitive < GFX_POINTS || ePrimitive > GFX_TRIANGLE_STRIP) {
    return;
  }
  pglBegin(aePrimitives[ePrimitive - GFX_POINTS]);
}

void devEnd(void)
{
  if (OpenGLRuns()) {
    pglEnd();
  }
}

void devSetPointSize(FLOAT fSize)
{
  if (OpenGLRuns()) {
    pglPointSize(fSize);
  }
}

void devSetVertexColor(const UBYTE *pubRGBA)
{
  if (OpenGLRuns()) {
    pglColor4ubv(pubRGBA);
  }
}

void devSetVertexTexCoord(FLOAT fU, FLOAT fV)
{
  if (OpenGLRuns()) {
    pglTexCoord2f(fU, fV);
  }
}

void devAddVertex2(FLOAT fX, FLOAT fY)
{
  if (OpenGLRuns()) {
    pglVertex2f(fX, fY);
  }
}

void devAddVertex3(FLOAT fX, FLOAT fY, FLOAT fZ)
{
  if (OpenGLRuns()) {
    pglVertex3f(fX, fY, fZ);
  }
}

void devAddArrayVertex(INDEX iVertex)
{
  if (OpenGLRuns()) {
    pglArrayElement(iVertex);
  }
}

// The cache must learn it too: a later gfxSetColorArray would otherwise skip enabling the array
// it believes on, and the device would draw the arrays' vertices in this display's last colour.
void devDisableColorArrayNow(void)
{
  if (!OpenGLRuns()) {
    return;
  }
  GFX_bColorArray = FALSE;
  pglDisableClientState(GL_COLOR_ARRAY);
}

void devSetTextureBlendMode(BOOL bBlend)
{
  if (OpenGLRuns()) {
    pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, bBlend ? GL_BLEND : GL_MODULATE);
  }
}

void devBeginTextureTransform(void)
{
  if (OpenGLRuns()) {
    pglMatrixMode(GL_TEXTURE);
  }
}

void devSetTextureTransform(FLOAT fScaleU, FLOAT fScaleV, FLOAT fOffsetU, FLOAT fOffsetV)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglLoadIdentity();
  pglScalef(fScaleU, fScaleV, 0.0f);
  pglTranslatef(fOffsetU, fOffsetV, 0.0f);
}

void devEndTextureTransform(void)
{
  if (!OpenGLRuns()) {
    return;
  }
  pglLoadIdentity();
  pglMatrixMode(GL_MODELVIEW);
}

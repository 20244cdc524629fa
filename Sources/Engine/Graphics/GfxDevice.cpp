/*
 * Passes single drawing and frame buffer requests straight to OpenGL, each after asking
 * UsingOpenGL, so callers need no test of their own; without OpenGL the read functions leave the
 * caller's buffer untouched. Vertices go between devBegin and devEnd, with colour and texture
 * coordinates set before the vertex they belong to. A texture transform is begun, set and ended in
 * that order, because the matrix mode is state that all matrix calls share.
 */
#include <Engine/Graphics/GfxDevice_internal.h>

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

BOOL UsingOpenGL(void)
{
  return _pGfx != NULL && _pGfx->gl_eCurrentAPI == GAT_OGL;
}

void devSetViewport(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglViewport(pixX, pixY, pixWidth, pixHeight);
  // Clearing obeys the scissor and not the viewport, so without this line a clear would reach
  // outside the new viewport.
  pglScissor(pixX, pixY, pixWidth, pixHeight);
}

void devSetScissor(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglScissor(pixX, pixY, pixWidth, pixHeight);
}

void devClearColorBuffer(COLOR col)
{
  if (!UsingOpenGL()) {
    return;
  }
  // Red is in the top byte and the lowest byte is ignored: 0xFF800000 clears to 1.0, about 0.5 and
  // 0, with alpha always 1.
  pglClearColor((col >> 24 & 0xFF) / 255.0f, (col >> 16 & 0xFF) / 255.0f, (col >> 8 & 0xFF) / 255.0f, 1.0f);
  pglClear(GL_COLOR_BUFFER_BIT);
}

void devClearDepthBuffer(FLOAT fDepth)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglClearDepth(fDepth);
  pglClearStencil(0);
  pglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void devReadColorBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, UBYTE *pubRGB)
{
  if (!UsingOpenGL()) {
    return;
  }
  // OpenGL pads rows to its pack alignment: at an alignment of 4, a row 5 pixels wide takes 16
  // bytes, not 15.
  pglReadPixels(pixX, pixY, pixWidth, pixHeight, GL_RGB, GL_UNSIGNED_BYTE, pubRGB);
}

void devReadDepthBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, FLOAT *pfDepth)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglReadPixels(pixX, pixY, pixWidth, pixHeight, GL_DEPTH_COMPONENT, GL_FLOAT, pfDepth);
}

void devDisableMultisample(void)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglDisable(GL_MULTISAMPLE_3DFX);
}

void devBegin(GfxPrimitive ePrimitive)
{
  // The order must follow GfxPrimitive, whose first value is subtracted to get the index: 103
  // gives 2, the triangle strip.
  static const GLenum aePrimitives[] = {GL_POINTS, GL_LINES, GL_TRIANGLE_STRIP};
  if (!UsingOpenGL() || ePrimitive < GFX_POINTS || ePrimitive > GFX_TRIANGLE_STRIP) {
    return;
  }
  pglBegin(aePrimitives[ePrimitive - GFX_POINTS]);
}

void devEnd(void)
{
  if (UsingOpenGL()) {
    pglEnd();
  }
}

void devSetPointSize(FLOAT fSize)
{
  if (UsingOpenGL()) {
    pglPointSize(fSize);
  }
}

void devSetVertexColor(const UBYTE *pubRGBA)
{
  if (UsingOpenGL()) {
    pglColor4ubv(pubRGBA);
  }
}

void devSetVertexTexCoord(FLOAT fU, FLOAT fV)
{
  if (UsingOpenGL()) {
    pglTexCoord2f(fU, fV);
  }
}

void devAddVertex2(FLOAT fX, FLOAT fY)
{
  if (UsingOpenGL()) {
    pglVertex2f(fX, fY);
  }
}

void devAddVertex3(FLOAT fX, FLOAT fY, FLOAT fZ)
{
  if (UsingOpenGL()) {
    pglVertex3f(fX, fY, fZ);
  }
}

void devAddArrayVertex(INDEX iVertex)
{
  if (UsingOpenGL()) {
    pglArrayElement(iVertex);
  }
}

// The cache must learn it too: a later gfxSetColorArray would otherwise skip enabling the array
// it believes on, and the device would draw the arrays' vertices in this display's last colour.
void devDisableColorArrayNow(void)
{
  if (!UsingOpenGL()) {
    return;
  }
  GFX_bColorArray = FALSE;
  pglDisableClientState(GL_COLOR_ARRAY);
}

void devSetTextureBlendMode(BOOL bBlend)
{
  if (UsingOpenGL()) {
    pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, bBlend ? GL_BLEND : GL_MODULATE);
  }
}

void devBeginTextureTransform(void)
{
  if (UsingOpenGL()) {
    pglMatrixMode(GL_TEXTURE);
  }
}

void devSetTextureTransform(FLOAT fScaleU, FLOAT fScaleV, FLOAT fOffsetU, FLOAT fOffsetV)
{
  if (!UsingOpenGL()) {
    return;
  }
  // Starting from identity makes each call replace the last one. OpenGL applies the later
  // translation first: 0.25 with offset 0.25 and scale 2 becomes 1.
  pglLoadIdentity();
  pglScalef(fScaleU, fScaleV, 0.0f);
  pglTranslatef(fOffsetU, fOffsetV, 0.0f);
}

void devEndTextureTransform(void)
{
  if (!UsingOpenGL()) {
    return;
  }
  pglLoadIdentity();
  // Without this, later matrix calls would still change the texture matrix.
  pglMatrixMode(GL_MODELVIEW);
}

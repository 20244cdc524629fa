#pragma once
// The graphics library's own calls of the device beside the drawing table. The table holds its
// 46 entries and no more; what the library's drawing needs of the device beyond them (the
// viewport and the scissor, clearing and reading the frame buffer, vertices given one at a
// time for points, lines and the debugging displays, the model renderer's texture passes) goes
// through these, so that draw ports and renderers read as drawing and not as OpenGL state.
// They belong to the engine library alone: hidden from its symbol table, not exported. Each does
// nothing unless OpenGL is the current API, as the table's empty functions do.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>

#define GFX_INTERNAL __attribute__((visibility("hidden")))

// Whether OpenGL is the current API (the drawing table's empty functions run otherwise).
GFX_INTERNAL BOOL UsingOpenGL(void);

// What vertices given one at a time make.
enum GfxPrimitive { GFX_POINTS = 101, GFX_LINES = 102, GFX_TRIANGLE_STRIP = 103 };

// The frame buffer, in device pixels with rows counted from the bottom.
GFX_INTERNAL void devSetViewport(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight); // the scissor too
GFX_INTERNAL void devSetScissor(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight);
GFX_INTERNAL void devClearColorBuffer(COLOR col);        // to the opaque colour, within the scissor
GFX_INTERNAL void devClearDepthBuffer(FLOAT fDepth);     // the stencil to 0 with it
GFX_INTERNAL void devReadColorBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, UBYTE *pubRGB);
GFX_INTERNAL void devReadDepthBuffer(INDEX pixX, INDEX pixY, INDEX pixWidth, INDEX pixHeight, FLOAT *pfDepth);
GFX_INTERNAL void devDisableMultisample(void);          // the multisample buffers' blending, each frame

// Vertices given one at a time.
GFX_INTERNAL void devBegin(GfxPrimitive ePrimitive);     // values outside GfxPrimitive begin nothing
GFX_INTERNAL void devEnd(void);
GFX_INTERNAL void devSetPointSize(FLOAT fSize);
GFX_INTERNAL void devSetVertexColor(const UBYTE *pubRGBA); // for the vertices that follow
GFX_INTERNAL void devSetVertexTexCoord(FLOAT fU, FLOAT fV); // for the vertex that follows
GFX_INTERNAL void devAddVertex2(FLOAT fX, FLOAT fY);
GFX_INTERNAL void devAddVertex3(FLOAT fX, FLOAT fY, FLOAT fZ);
GFX_INTERNAL void devAddArrayVertex(INDEX iVertex);      // a vertex of the arrays set last
// Off on the device whatever the table's cache holds, and the cache told: for a display that
// gives its colour a vertex at a time over arrays set through the table.
GFX_INTERNAL void devDisableColorArrayNow(void);

// The model renderer's texture passes; neither passes through the table's modulation cache.
GFX_INTERNAL void devSetTextureBlendMode(BOOL bBlend);   // the texture blends toward the environment colour, else modulates
GFX_INTERNAL void devBeginTextureTransform(void);        // the transforms that follow move texture coordinates
GFX_INTERNAL void devSetTextureTransform(FLOAT fScaleU, FLOAT fScaleV, FLOAT fOffsetU, FLOAT fOffsetV); // offset, then scale
GFX_INTERNAL void devEndTextureTransform(void);          // texture coordinates as given again; back to the view

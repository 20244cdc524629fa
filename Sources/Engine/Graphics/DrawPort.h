#pragma once
// A draw port is a rectangle of a raster that everything is drawn through: the world and its
// models in 3D, the HUD, menus, text and pictures in 2D. It keeps the rectangle in raster
// pixels and as fractions of the raster (so that the raster's own port follows a resize), a
// clip rectangle, the font with the text settings, and the screen tint asked for this frame.
// It owns nothing: raster, font and textures are borrowed.
//
// The raster embeds its main port; every other port is a clone of an existing one (a
// fraction of it, a box of its pixels, one half of a dual-head screen, or a letter-boxed
// 16:9 view) and usually lives on its caller's stack. Drawing happens between Lock and
// Unlock: locking points the device's viewport and scissor at the clip rectangle and sets the
// 2D mapping, where one unit is one pixel and (0, 0) the port's own top-left corner.
//
// DrawPort.cpp holds the rectangles and mappings, DrawPortPrimitives.cpp the untextured
// drawing, the screen blend and the grab, DrawPortText.cpp the text and DrawPortTextures.cpp
// the textured quads. Text, pictures and queues draw through the common arrays of the
// graphics library, so each is drawn before other drawing starts on the same port.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/DrawingState.h>

class CRaster;
class CTString;
class CFontData;
class CTextureObject;
class CAnyProjection3D;
class CImageInfo;
template<class Type, int iDimensions> class AABBox;
template<class Type, int iDimensions> class Vector;
typedef AABBox<int, 2> PIXaabbox2D;
typedef Vector<FLOAT, 3> FLOAT3D;

class ENGINE_API CDrawPort {
public:
  CListNode dp_lnInRaster;        // in the raster's list: only the main port, linked by the raster
  CRaster *dp_pRaster;            // the raster the port lies on
  CFontData *dp_pFont;            // current font, NULL until SetFont
  INDEX dp_pixWidth, dp_pixHeight; // size in pixels
  INDEX dp_pixLeft, dp_pixTop;    // the rectangle in raster pixels, rows from the top,
  INDEX dp_pixRight, dp_pixBottom; //   right and bottom inclusive
  INDEX dp_pixClipLeft, dp_pixClipTop; // clip rectangle in raster pixels, inclusive; a range
  INDEX dp_pixClipRight, dp_pixClipBottom; //   wholly beside the parent is 0 .. 0
  // Text and drawing settings, copied by every clone; callers write them directly.
  INDEX dp_pixLetterGap;          // pixels after every character
  INDEX dp_pixLineGap;            // pixels after every text line
  FLOAT dp_fTextScale;            // text scale
  FLOAT dp_fTextStretchX;         // extra horizontal text scale
  INDEX dp_iCodeMode;             // 1: '^' codes apply; -1: '^' is a character; else codes are skipped
  FLOAT dp_fWideFactor;           // 0.75 on a letter-boxed 16:9 view, else 1; the HUD divides by it
  ULONG dp_ulExtra;               // kept and copied for the game; nothing here reads it
  DOUBLE dp_dRelWidth, dp_dRelHeight; // size as fractions of the raster's
  DOUBLE dp_dRelLeft, dp_dRelTop; // top-left corner as fractions of the raster's size
  // Screen tint asked for since the last BlendScreen: red, green and blue each times alpha,
  // and alpha, summed over the requests.
  ULONG dp_ulBlendRed, dp_ulBlendGreen, dp_ulBlendBlue, dp_ulBlendAlpha;

  // Rectangles.
  CDrawPort(CRaster *praBase);                              // the main port of a raster; sized by the raster
  CDrawPort(CDrawPort *pdpBase, DOUBLE rMinI, DOUBLE rMinJ, DOUBLE rSizeI, DOUBLE rSizeJ); // fractions of a port
  CDrawPort(CDrawPort *pdpBase, const PIXaabbox2D &box);    // a pixel box from the port's corner, maximum exclusive
  CDrawPort(CDrawPort *pdpBase, INDEX iLeftHalf);           // half of a dual-head port (left when non-zero), else all of it
  ~CDrawPort(void);                                         // unlinked from the raster when linked
  void InitCloned(CDrawPort *pdpBase, DOUBLE rMinI, DOUBLE rMinJ, DOUBLE rSizeI, DOUBLE rSizeJ); // becomes a fractional clone
  void RecalculateDimensions(void);                         // pixels from the fractions and the raster's size
  void MakeWideScreen(CDrawPort *pdpWide);                  // pdpWide a 16:9 view of this, letter-boxed when room
  BOOL IsDualHead(void) const;                              // two 4:3 screens side by side
  BOOL IsWideScreen(void) const;                            // 16:9
  ULONG GetID(void) const;                                  // the same for the same rectangle of the same raster

  // Locking and mappings.
  BOOL Lock(void);                                          // raster and device readied; FALSE leaves nothing locked
  void Unlock(void);
  void SetOrtho(void) const;                                // 2D: pixels from the port's top-left corner
  void SetProjection(CAnyProjection3D &apr) const;          // 3D: the prepared projection in use

  // Untextured drawing, clears, the screen tint and grabbing (DrawPortPrimitives.cpp). A
  // pattern is 32 pixels, the highest bit first; 0xFFFFFFFF draws solid.
  void DrawPoint(INDEX pixI, INDEX pixJ, COLOR col, INDEX pixRadius = 1) const; // nothing at radius 0
  void DrawPoint3D(FLOAT3D v, COLOR col, FLOAT fRadius = 1.0f) const; // a view-space point; nothing at radius 0
  void DrawLine(INDEX pixI0, INDEX pixJ0, INDEX pixI1, INDEX pixJ1, COLOR col, ULONG ulLineType = 0xFFFFFFFF) const;
  void DrawLine3D(FLOAT3D v0, FLOAT3D v1, COLOR col) const;   // view space, depth-tested as the device is set
  void DrawBorder(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR col,
                  ULONG ulLineType = 0xFFFFFFFF) const;     // the outline, every pixel once
  void Fill(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR col) const; // translucent: the gradient form
  void Fill(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight,
            COLOR colUL, COLOR colUR, COLOR colDL, COLOR colDR) const; // corner colours, blended
  void Fill(COLOR col) const;                               // the whole port
  void FillZBuffer(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, FLOAT fDepth) const; // depth and stencil
  void FillZBuffer(FLOAT fDepth) const;                     // the whole port
  void BlendScreen(void);                                   // the tint asked for over the port; tint cleared
  void GrabScreen(CImageInfo &iiGrabbed, INDEX iGrabZBuffer = 0) const; // pixels top row first; 1 or 2: depth as alpha

  // Text in the current font with '^' codes (DrawPortText.cpp); x, y is the top-left corner.
  void SetFont(CFontData *pfd);                             // gaps from the font, scales 1, codes on
  INDEX GetTextWidth(const CTString &strText) const;        // pixels of the widest line; 0 without a font
  void PutText(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const; // one batch; nothing without a font
  void PutTextC(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const;   // centred on x
  void PutTextCXY(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const; // centred on x and y
  void PutTextR(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const;   // ending at x

  // Textures (DrawPortTextures.cpp): pictures at once, or queued quads of one texture drawn
  // together. Boxes are pixels from the port's corner, texture boxes the texture's units.
  void PutTexture(CTextureObject *ptoTexture, const PIXaabbox2D &boxScreen, const COLOR colBlend = 0xFFFFFFFF) const;
  void PutTexture(CTextureObject *ptoTexture, const PIXaabbox2D &boxScreen, const COLOR colUL, const COLOR colUR,
                  const COLOR colDL, const COLOR colDR) const;   // corner colours
  void PutTexture(CTextureObject *ptoTexture, const PIXaabbox2D &boxScreen, const PIXaabbox2D &boxTexture,
                  const COLOR colBlend = 0xFFFFFFFF) const;       // a part of the texture
  void PutTexture(CTextureObject *ptoTexture, const PIXaabbox2D &boxScreen, const PIXaabbox2D &boxTexture,
                  const COLOR colUL, const COLOR colUR, const COLOR colDL, const COLOR colDR) const; // the general form
  void InitTexture(CTextureObject *ptoTexture, const BOOL bClamp = FALSE) const; // starts a queue; NULL: untextured
  void AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const COLOR col) const; // the whole texture
  void AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const FLOAT fU0, const FLOAT fV0,
                  const FLOAT fU1, const FLOAT fV1, const COLOR col) const; // given texture coordinates
  void AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fU0, const FLOAT fV0, const COLOR col0,
                  const FLOAT fI1, const FLOAT fJ1, const FLOAT fU1, const FLOAT fV1, const COLOR col1,
                  const FLOAT fI2, const FLOAT fJ2, const FLOAT fU2, const FLOAT fV2, const COLOR col2,
                  const FLOAT fI3, const FLOAT fJ3, const FLOAT fU3, const FLOAT fV3, const COLOR col3) const; // a free quad
  void AddTriangle(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const FLOAT fI2, const FLOAT fJ2,
                   const COLOR col) const;                  // untextured, in a queue started with NULL
  void FlushRenderingQueue(void) const;                     // draws the queue, arrays emptied
  void RenderLensFlare(CTextureObject *ptoTexture, FLOAT fI, FLOAT fJ, FLOAT fSizeI, FLOAT fSizeJ, FLOAT fAngle,
                       COLOR colLight) const;               // one flare image centred at (fI, fJ), added

  // Whether nothing nearer covers a point of a light at that depth (DepthCheck.cpp); maybe
  // answered from an earlier frame. The port's and the raster's edge pixels never are.
  BOOL IsPointVisible(INDEX pixI, INDEX pixJ, FLOAT fOoK, INDEX iID, INDEX iSlot = 0) const;

private:
  void CopySettings(const CDrawPort *pdpBase);              // font and text settings from a parent; tint cleared
  void ClipToParent(const CDrawPort *pdpBase);              // clip rectangle: own rectangle within the parent's
  BOOL ClipRectangle(INDEX &pixI, INDEX &pixJ, INDEX &pixWidth, INDEX &pixHeight) const; // FALSE when nothing is left
  void SetScissor(INDEX pixLeft, INDEX pixTop, INDEX pixWidth, INDEX pixHeight) const; // raster pixels, rows from the top
  void RestoreScissor(void) const;                          // back to the clip rectangle
};

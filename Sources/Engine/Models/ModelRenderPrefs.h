#pragma once
// The global switches of model rendering that tools and the game set: wire frame and hidden
// lines, the texture and shading modes, how many mips early shadows are dropped, the boxes
// shown and the wire frame's colours. The render set-up, the box and wire-frame drawing and
// CModelObject::HasShadow read _mrpModelRenderPrefs; the game sets its render type before it
// draws the first-person weapon. The preferences are never saved.

#include <Engine/Base/Types.h>

class CTStream;

// The render-type word: two switches and two modes, each mode given in place.
#define RT_WIRE_ON        0x001UL  // wire frame
#define RT_HIDDEN_LINES   0x002UL  // the wire frame hides its back lines
#define RT_TEXTURE_MASK   0x0FCUL  // texture mode
#define RT_SHADING_MASK   0x700UL  // shading mode
#define RT_DEFAULT        0x480UL  // texture mode 0x80, shading mode 0x400
#define RT_TEXTURE_NONE   0x004UL  // texture mode that draws no surfaces
#define RT_SHADING_NONE   0x100UL  // shading-mode bit: no lighting, full ambient

class ENGINE_API CModelRenderPrefs {
public:
  BOOL rp_BBoxFrameVisible;          // draw the current frame's box
  BOOL rp_BBoxAllVisible;            // draw the box of all frames
  ULONG rp_InkColor;                 // COLOR of wire-frame lines
  ULONG rp_PaperColor;               // COLOR kept for the tools
  ULONG rp_RenderType;               // RT_ bits
  INDEX rp_ShadowQuality;            // mips by which shadows are dropped early; larger is lower

  CModelRenderPrefs(void)
    : rp_BBoxFrameVisible(FALSE), rp_BBoxAllVisible(FALSE), rp_InkColor(0x00000000UL), rp_PaperColor(0xBFBFBF00UL),
      rp_RenderType(RT_DEFAULT), rp_ShadowQuality(0) {}

  void SetRenderType(ULONG ulType) { rp_RenderType = ulType; }
  ULONG GetRenderType(void) const { return rp_RenderType; }
  void SetTextureType(ULONG ulTexture) { rp_RenderType = ulTexture | (rp_RenderType & ~RT_TEXTURE_MASK); }
  void SetShadingType(ULONG ulShading) { rp_RenderType = ulShading | (rp_RenderType & ~RT_SHADING_MASK); }
  void SetWire(BOOL bWire) { rp_RenderType = bWire ? rp_RenderType | RT_WIRE_ON : rp_RenderType & ~RT_WIRE_ON; }
  BOOL WireOn(void) const { return (rp_RenderType & RT_WIRE_ON) != 0; }
  void SetHiddenLines(BOOL bHidden) { rp_RenderType = bHidden ? rp_RenderType | RT_HIDDEN_LINES : rp_RenderType & ~RT_HIDDEN_LINES; }
  BOOL HiddenLines(void) const { return (rp_RenderType & RT_HIDDEN_LINES) != 0; }
  void SetShadowQuality(INDEX iQuality) { rp_ShadowQuality = iQuality; }
  INDEX GetShadowQuality(void) const { return rp_ShadowQuality; }
  void DesreaseShadowQuality(void) { rp_ShadowQuality++; }          // one mip earlier, no limit
  void IncreaseShadowQuality(void) { if (rp_ShadowQuality > 0) rp_ShadowQuality--; } // not below 0
  void BBoxFrameShow(BOOL bShow) { rp_BBoxFrameVisible = bShow; }
  BOOL BBoxFrameVisible(void) const { return rp_BBoxFrameVisible; }
  void BBoxAllShow(BOOL bShow) { rp_BBoxAllVisible = bShow; }
  BOOL BBoxAllVisible(void) const { return rp_BBoxAllVisible; }
  void SetInkColor(ULONG colInk) { rp_InkColor = colInk; }
  ULONG GetInkColor(void) const { return rp_InkColor; }
  void SetPaperColor(ULONG colPaper) { rp_PaperColor = colPaper; }
  ULONG GetPaperColor(void) const { return rp_PaperColor; }
  void Read_t(CTStream *pstr) {}      // nothing: the preferences are not saved
  void Write_t(CTStream *pstr) {}
};

ENGINE_API extern CModelRenderPrefs _mrpModelRenderPrefs;   // the one set the renderer reads

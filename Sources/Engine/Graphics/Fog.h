#pragma once
// Fog and haze of one view: starting either builds a small lookup table of opacities, uploads it
// as a texture and leaves in the _fog_ and _haze_ globals everything the renderers of brushes,
// terrains, models, particles and lens flares need to map their vertices into that table.
// The state is valid from StartFog/StartHaze until StopFog/StopHaze; the tables and the
// textures stay between views and are replaced only when their size changes.
//
// Texture coordinates into the tables, computed the same way by every reader:
//   fog:  u = (distance of the point in front of the viewer) × _fog_fMulZ,
//         v = (view-space point · _fog_vHDirView + _fog_fAddH) × _fog_fMulH,
//             that is (table top − height of the point) / (table top − table bottom);
//             row 0 of the table lies at the table top;
//   haze: u = (distance + _haze_fAdd) × _haze_fMul, v = 0.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Graphics/DrawingState.h>

// The kinds of attenuation and graduation, by the engine's own names: the game's fog marker
// gives its editor enumerations of the same values the names FogAttenuationType and FGT_*, and
// fills these records in the same file.
// Fog attenuation along the distance (fp_iAttenuation, hp_iAttenuation).
enum FogAttenuation { AT_LINEAR = 0, AT_EXP = 1, AT_EXP2 = 2 };
// How the fog thickens below its top (fp_iGraduation).
enum FogGraduation { FG_CONSTANT = 0, FG_LINEAR = 1, FG_EXP = 2 };

// A layer of fog between two heights along a direction, as a fog marker describes it.
class ENGINE_API CFogParameters {
public:
  FLOAT3D fp_vHeightDir;       // unit direction of heights: a point's height is its dot product with it
  FLOAT fp_fTableBottom;       // height of the table's lowest row
  FLOAT fp_fFogBottom;         // bottom of the fog
  FLOAT fp_fFogTop;            // top of the fog
  FLOAT fp_fTableTop;          // height of the table's highest row (row 0)
  FLOAT fp_fFar;               // viewing distance the table covers
  INDEX fp_iSizeDistance;      // texels along the distance
  INDEX fp_iSizeHeight;        // texels along the height
  COLOR fp_colFog;             // fog colour; its alpha scales the fog
  INDEX fp_iAttenuation;       // FogAttenuation
  FLOAT fp_fDensity;
  INDEX fp_iGraduation;        // FogGraduation
  FLOAT fp_fGraduation;        // how fast the fog thickens below its top
};

// Fog that grows with the distance from the viewer alone.
class ENGINE_API CHazeParameters {
public:
  ULONG hp_ulFlags;            // HPF_ bits
  FLOAT hp_fNear;              // distance where the haze starts
  FLOAT hp_fFar;               // distance the table covers
  INDEX hp_iSize;              // texels of the table
  COLOR hp_colHaze;            // haze colour; its alpha scales the haze
  INDEX hp_iAttenuation;       // FogAttenuation
  FLOAT hp_fDensity;
};
#define HPF_VISIBLEFROMOUTSIDE (1UL << 0)   // also seen from outside its sectors

// Fog state of the view.
ENGINE_API extern BOOL _fog_bActive;         // started and not yet stopped
ENGINE_API extern CFogParameters _fog_fp;    // copy of the parameters started with
ENGINE_API extern FLOAT3D _fog_vHDirAbs;     // − height direction
ENGINE_API extern FLOAT3D _fog_vViewPosAbs;  // viewer position
ENGINE_API extern FLOAT3D _fog_vViewDirAbs;  // viewing direction, absolute
ENGINE_API extern FLOAT _fog_fViewerH;       // − height of the viewer
ENGINE_API extern FLOAT3D _fog_vHDirView;    // − height direction in view space
ENGINE_API extern FLOAT _fog_fMulZ;          // 1 / far
ENGINE_API extern FLOAT _fog_fMulH;          // 1 / (table top − table bottom)
ENGINE_API extern FLOAT _fog_fAddH;          // _fog_fViewerH + table top
ENGINE_API extern ULONG _fog_ulAlpha;        // alpha byte of the fog colour
ENGINE_API extern INDEX _fog_pixSizeL;       // table size along the distance, 0: built and uploaded anew
ENGINE_API extern INDEX _fog_pixSizeH;       // table size along the height, 0: built and uploaded anew
ENGINE_API extern UBYTE *_fog_pubTable;      // _fog_pixSizeH rows of _fog_pixSizeL opacities, then the texels
ENGINE_API extern FLOAT _fog_fStart;         // range of the height coordinate in which fog can be seen
ENGINE_API extern FLOAT _fog_fEnd;
ENGINE_API extern ULONG _fog_ulTexture;      // texture name, made with each context, 0 for none
ENGINE_API extern CTexParams _fog_tpLocal;   // its sampling parameters
ENGINE_API extern ULONG _fog_ulFormat;       // internal format of the last upload

// Haze state of the view.
ENGINE_API extern BOOL _haze_bActive;
ENGINE_API extern CHazeParameters _haze_hp;
ENGINE_API extern FLOAT3D _haze_vViewPosAbs;
ENGINE_API extern FLOAT3D _haze_vViewDirAbs;
ENGINE_API extern FLOAT _haze_fMul;          // 1 / (far − near)
ENGINE_API extern FLOAT _haze_fAdd;          // − near
ENGINE_API extern ULONG _haze_ulAlpha;
ENGINE_API extern INDEX _haze_pixSize;       // 0: built and uploaded anew
ENGINE_API extern UBYTE *_haze_pubTable;     // _haze_pixSize opacities, then the texels
ENGINE_API extern FLOAT _haze_fStart;        // coordinate from which haze can be seen
ENGINE_API extern ULONG _haze_ulTexture;
ENGINE_API extern CTexParams _haze_tpLocal;
ENGINE_API extern ULONG _haze_ulFormat;

ENGINE_API void StartFog(CFogParameters &fp, const FLOAT3D &vViewPosAbs, const FLOATmatrix3D &mAbsToView); // builds and uploads
ENGINE_API void StopFog(void);               // inactive; table and texture stay
ENGINE_API void StartHaze(CHazeParameters &hp, const FLOAT3D &vViewPosAbs, const FLOATmatrix3D &mAbsToView);
ENGINE_API void StopHaze(void);

// The upload form of a table of width × height opacities: one 32-bit texel per opacity (bytes
// 255, 255, 255, opacity) after the opacities, at the next 4-byte boundary; the internal format
// to upload with.
ENGINE_API ULONG PrepareTexture(UBYTE *pubTable, INDEX pixWidth, INDEX pixHeight);

// The light that fog or haze leaves a point with the given table coordinates, 0..255: the
// opacity interpolated between the two texels around it (each index held inside the table),
// scaled by the colour's alpha. Haze reads the table at u alone; fog picks the row nearest v.
ENGINE_API INDEX HazeTableLight(FLOAT u);
ENGINE_API INDEX FogTableLight(FLOAT u, FLOAT v);

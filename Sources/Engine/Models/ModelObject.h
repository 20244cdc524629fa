#pragma once
// A model instance: an animation object bound to shared model data, with its own four
// textures, colour, stretch, patch and colour masks, mip control, and a tree of models attached
// at the data's attachment positions (weapons in hands, heads, props).
//
// ModelObject.cpp holds binding, attachments, copies, streams, mips and looks; ModelVertices.cpp
// unpacked vertices and the frames attachments sit in; ModelPolygonHits.cpp projected vertices,
// ray hits on polygons and the tools' editing on screen; ModelSettingsFile.cpp the textures and
// attachments of a model's ".ini" side file; RenderModelSetup.cpp the set-up and drawing.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Models/ModelData.h>

class CAttachmentModelObject;
class CRenderModel;
class CProjection3D;
class CDrawPort;

// What the tools show of a model: its counts, per mip its triangles, polygons and vertices.
class ENGINE_API CModelInfo {
public:
  struct MipInfo {
    INDEX mi_ctTriangles;            // sum over the polygons of corners - 2
    INDEX mi_ctPolygons;
    INDEX mi_ctVertices;             // model vertices whose mip mask has the mip's bit
  };
  INDEX mi_ctVertices;
  INDEX mi_ctFrames;
  INDEX mi_ctMips;
  MipInfo mi_aMips[MAX_MODELMIPS];   // the first mi_ctMips filled
  INDEX mi_iWidth, mi_iHeight;       // texture size of the coordinates
  ULONG mi_ulFlags;                  // MF_ bits
  INDEX mi_iShadowQuality;           // the model's own shadow-quality offset
  FLOAT3D mi_vStretch;               // the data's stretch
};

class ENGINE_API CModelObject : public CAnimObject {
public:
  ULONG mo_PatchMask;                // bit p shows patch p
  INDEX mo_iManualMipLevel;          // the mip while automatic selection is off
  BOOL mo_AutoMipModeling;           // choose the mip from the mip factor
  CTextureObject mo_toTexture;       // main texture, the skin
  CTextureObject mo_toReflection;    // reflection texture
  CTextureObject mo_toSpecular;      // specular texture
  CTextureObject mo_toBump;          // bump texture
  FLOAT3D mo_Stretch;                // per-axis scale on top of the data's stretch
  ULONG mo_ColorMask;                // named colours that are on; a surface shows when it shares one
  INDEX mo_iLastRenderMipLevel;      // the mip the last rendering set-up chose
  COLOR mo_colBlendColor;            // 0xRRGGBBAA tint; alpha below 255 is translucent
  CListHead mo_lhAttachments;        // attached models, owned, in the order added

  CModelObject(void);                                   // unbound, white, unstretched, automatic mips
  ~CModelObject(void);                                  // deletes the attachments, then the textures

  // binding
  CModelData *GetData(void) { return (CModelData *)ao_pData; } // the bound model, or NULL
  void SetData(CModelData *pmd);                        // drops attachments, binds
  void SetData_t(const CTFileName &fnmModel);           // from the model stock; "" unbinds; a failure changes nothing
  const CTFileName &GetName(void);                      // the bound model's file, or ""
  void SetTextureData(CTextureData *ptd);               // binds the main texture
  INDEX GetWidth(void);                                 // texture size of the bound model's coordinates
  INDEX GetHeight(void);

  // attachments
  CAttachmentModelObject *AddAttachmentModel(INDEX iPosition); // at the end, position clamped; NULL without positions
  CAttachmentModelObject *GetAttachmentModel(INDEX iPosition); // the first at the position, or NULL
  CAttachmentModelObject *GetAttachmentModelList(INDEX iPosition, ...); // down a path ended by a negative index
  void RemoveAttachmentModel(INDEX iPosition);          // deletes the first at the position
  void RemoveAllAttachmentModels(void);                 // deletes every attachment
  void ResetAttachmentModelPosition(INDEX iPosition);   // the first at the position gets the data's placement again
  INDEX GetAttachmentsCount(void) const;                // attachments in the list

  // copying and saving
  void Copy(CModelObject &moOther);                     // data, play state, looks, textures; attachments added
  void Synchronize(CModelObject &moOther);              // play state, looks and matching attachments
  void Write_t(CTStream *pstr);                         // "ANOB", then "MODT" and the looks
  void Read_t(CTStream *pstr);                          // also the older form without "MODT"

  // mips and visibility
  BOOL IsAutoMipModeling(void) const { return mo_AutoMipModeling; }
  void AutoMipModelingOn(void);
  void AutoMipModelingOff(void);
  INDEX GetManualMipLevel(void) const { return mo_iManualMipLevel; }
  void SetManualMipLevel(INDEX iMip);
  void NextManualMipLevel(void);                        // up to the last mip
  void PrevManualMipLevel(void);                        // down to mip 0
  void SetMipSwitchFactor(INDEX iMip, FLOAT fFactor);   // in the shared data
  INDEX GetMipModel(FLOAT fMipFactor);                  // the mip shown at a mip factor
  BOOL IsModelVisible(FLOAT fMipFactor);                // not yet gone past the last mip
  FLOAT StretchedMipFactor(FLOAT fMipFactor) const;     // less log2 of the largest stretch when stretched
  BOOL HasAlpha(void);                                  // a blended surface or a translucent colour
  BOOL HasShadow(INDEX iMip);                           // mip and shadow qualities below the mip count

  // patches, colours and surfaces
  void HidePatch(INDEX iPatch);                         // with data bound: bit (p & 31) cleared
  void ShowPatch(INDEX iPatch);                         // with data bound: bit (p & 31) set
  ULONG GetPatchesMask(void) const { return mo_PatchMask; }
  void SetPatchesMask(ULONG ulMask) { mo_PatchMask = ulMask; }
  ULONG GetModelColor(void) const { return mo_colBlendColor; }
  void SetModelColor(ULONG colBlend) { mo_colBlendColor = colBlend; }
  CTString GetColorName(INDEX iColor);                  // name of colour bit i in the shared data
  void SetColorName(INDEX iColor, CTString &strName);
  COLOR GetSurfaceColor(INDEX iMip, INDEX iSurface);    // of its first polygon; 0 without; 0xFFFFFFFF out of range
  void SetSurfaceColor(INDEX iMip, INDEX iSurface, COLOR col); // the surface and its polygons, when in range
  void GetSurfaceRenderFlags(INDEX iMip, INDEX iSurface, enum SurfaceShadingType &sst,
                             enum SurfaceTranslucencyType &stt, ULONG &ulRenderFlags); // nothing out of range
  void SetSurfaceRenderFlags(INDEX iMip, INDEX iSurface, enum SurfaceShadingType sst,
                             enum SurfaceTranslucencyType stt, ULONG ulRenderFlags);
  INDEX SurfacesCt(INDEX iMip);                         // surfaces of a mip
  INDEX PolygonsInSurfaceCt(INDEX iMip, INDEX iSurface); // polygons of a surface
  void GetModelInfo(CModelInfo &mi);                    // counts for the tools

  // boxes and stretch, in model-data units without the object's stretch
  FLOATaabbox3D GetFrameBBox(INDEX iFrame);             // the box of one frame
  void GetCurrentFrameBBox(FLOATaabbox3D &box);         // of the frame shown now
  void GetAllFramesBBox(FLOATaabbox3D &box);            // grown by every frame's box
  FLOAT3D GetCollisionBoxMin(INDEX iBox);               // the data's box, index clamped
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox);
  void StretchModel(const FLOAT3D &vStretch);           // this model and every attachment
  void StretchModelRelative(const FLOAT3D &vStretch);   // multiplied, down the whole tree
  void StretchSingleModel(const FLOAT3D &vStretch);     // this model only
  SLONG GetUsedMemory(void);                            // the object and its attachment tree

  // vertices and attachment frames; m and t are this model's rotation and position on entry
  void UnpackVertex(INDEX iFrame, INDEX iVertex, FLOAT3D &vVertex); // object-space position in one frame
  void GetAttachmentMatrices(CAttachmentModelObject *pamo, FLOATmatrix3D &mRotation,
                             FLOAT3D &vPosition);       // the attachment's m and t on return
  void GetAttachmentTransformations(INDEX iPosition, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                                    BOOL bPositionFrame); // the position's frame, or its attachment's
  CPlacement3D GetAttachmentPlacement(CAttachmentModelObject *pamo); // relative to this model, shown frame
  void GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                        FLOAT fNormalOffset, FLOAT fMipFactor); // appends the placed vertices of the tree

  // projected vertices and polygon hits; the ray runs along the -z axis of its placement
  void ProjectFrameVertices(CProjection3D &pr, INDEX iMip); // the mip's vertices into the transformed vertices
  ModelPolygon *PolygonHit(const CPlacement3D &plRay, const CPlacement3D &plObject, INDEX iMip,
                           FLOAT &fHitDistance);       // nearest of the tree; NULL and 100000 for none
  ModelPolygon *PolygonHitModelData(CModelData *pmd, const CPlacement3D &plRay, const CPlacement3D &plObject,
                                    INDEX iMip, FLOAT &fHitDistance); // of the model data's own polygons

  // editing on screen, on the last mip; x and y are draw-port pixels counted from the top
  void ColorizeRegion(CDrawPort *pdp, CProjection3D &pr, const PIXaabbox2D &box, INDEX iColorBit,
                      BOOL bOnColor);                   // surfaces of polygons with a corner in the box
  void ApplySurfaceToPolygonsInRegion(CDrawPort *pdp, CProjection3D &pr, const PIXaabbox2D &box, INDEX iSurface,
                                      COLOR col);       // polygons with a corner in the box
  void ColorizePolygon(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX iColorBit,
                       BOOL bOnColor);                  // the hit polygon's surface's colour mask
  void ApplySurfaceToPolygon(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX iSurface,
                             COLOR col);                // the hit polygon's surface and colour
  void PickPolyColor(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX &iColorBit,
                     BOOL bOnColor);                    // the bit of the hit polygon's colour mask
  INDEX PickPolySurface(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY); // the hit polygon's surface, or -1
  INDEX PickVertexIndex(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY,
                        FLOAT3D &vPosition);            // nearest vertex within 64 pixels, or -1

  // side file: the model's file name with ".ini", written by the modelling tool
  void AutoSetTextures(void);                           // the four textures it names
  void AutoSetAttachments(void);                        // its attachments, and theirs from their own

  // drawing (RenderModelSetup.cpp), in an open model pass
  void SetupModelRendering(CRenderModel &rm);           // fills the record and sets up the attachments
  BOOL CreateAttachment(CRenderModel &rmMain, CAttachmentModelObject &amo); // places and culls one; FALSE: drop it
  void UnpackVertex(CRenderModel &rm, INDEX iVertex, FLOAT3D &vVertex); // in the record's blended frame
  void CalculateBoundingBox(CRenderModel &rm);          // the blended frame box, once per record
  void RenderModel(CRenderModel &rm);                   // draws a set-up model and its attachments
  void RenderModel_View(CRenderModel &rm);              // the view pass
  void RenderPatches_View(CRenderModel &rm);            // the device state for patch textures; draws none
  void RenderModel_Mask(CRenderModel &rm);              // the mask pass
  // the model's triangles flattened onto a plane in absolute space as a light at a position
  // casts them, darkening the floor through the texture's alpha; attachments cast their own
  void RenderShadow(CRenderModel &rm, const CPlacement3D &plLight, FLOAT fFallOff, FLOAT fHotSpot, FLOAT fIntensity,
                    const FLOATplane3D &plShadowPlane);
  void RenderShadow_View(CRenderModel &rm, const CPlacement3D &plLight, FLOAT fFallOff, FLOAT fHotSpot,
                         FLOAT fIntensity, const FLOATplane3D &plShadowPlane);
  // a blob under the model's box, on a plane in absolute space, drawn when the view pass ends
  void AddSimpleShadow(CRenderModel &rm, FLOAT fIntensity, const FLOATplane3D &plShadowPlane);
  void AddSimpleShadow_View(CRenderModel &rm, FLOAT fIntensity, const FLOATplane3D &plShadowPlane);

private:
  ModelPolygon *HitAtScreenPoint(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY); // through a pixel, last mip
  void AutoSetAttachments(INDEX ctNesting, INDEX &ctFollowed); // within the nesting and side files followed
  MappingSurface *Surface(INDEX iMip, INDEX iSurface);  // NULL when unbound or out of range
};

// A model attached to a position of its parent.
class ENGINE_API CAttachmentModelObject {
public:
  CListNode amo_lnInMain;            // link in the parent's attachment list
  INDEX amo_iAttachedPosition;       // position on the parent model
  CPlacement3D amo_plRelative;       // placement against the frame of the position's three vertices
  CModelObject amo_moModelObject;    // the attached model
  CRenderModel *amo_prmRenderModel;  // the renderer's record of it during a frame

  CAttachmentModelObject(void) : amo_iAttachedPosition(0), amo_prmRenderModel(NULL) {}
};

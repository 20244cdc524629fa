#pragma once
// A model instance: an animation object bound to model data, with its four textures, its
// stretch and colour, and the models attached to it. Rendering state joins with the model
// subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Models/ModelData.h>

class CAttachmentModelObject;

// A polygon of a model that a ray hit. Until models have meshes a model is the box of its
// current frame, and the polygon names the box face.
class ENGINE_API CModelPolygon {
public:
  INDEX mp_iBoxFace;                 // 0..5: -x, +x, -y, +y, -z, +z
};

class ENGINE_API CModelObject : public CAnimObject {
public:
  CTextureObject mo_toTexture;       // main texture
  CTextureObject mo_toReflection;    // reflection texture
  CTextureObject mo_toSpecular;      // specular texture
  CTextureObject mo_toBump;          // bump texture
  CListHead mo_lhAttachments;        // attached models, in order
  ULONG mo_colBlendColor;            // colour the model is tinted with
  ULONG mo_PatchMask;                // visible patches
  FLOAT3D mo_Stretch;                // stretch along x, y, z
  ULONG mo_ColorMask;                // visible surfaces by colour

  CModelObject(void);                                   // unbound, white, unstretched
  ~CModelObject(void);                                  // deletes the attachments

  CModelData *GetData(void) { return (CModelData *)ao_pData; } // the bound model, or NULL
  void SetData(CModelData *pmd);                        // drops attachments, binds
  void SetData_t(const CTFileName &fnmModel);           // from the model stock; "" unbinds
  void Copy(CModelObject &moOther);                     // data, play state, textures, looks and attachments
  CAttachmentModelObject *AddAttachmentModel(INDEX iAttachedPosition); // NULL without positions
  CAttachmentModelObject *GetAttachmentModel(INDEX iAttachedPosition); // the first at the position, or NULL
  void RemoveAttachmentModel(INDEX iAttachedPosition);  // deletes the first at the position
  void RemoveAllAttachmentModels(void);                 // deletes every attachment
  INDEX GetAttachmentsCount(void) const;                // attachments in the list

  ULONG GetModelColor(void) const { return mo_colBlendColor; }
  void SetModelColor(ULONG colBlend) { mo_colBlendColor = colBlend; }
  void GetCurrentFrameBBox(FLOATaabbox3D &box);         // of the frame shown now, unstretched
  void GetAllFramesBBox(FLOATaabbox3D &box);            // grown by every frame's box, unstretched
  void GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                        FLOAT fNormalOffset, FLOAT fMipFactor); // placed vertices; none until models have them
  CModelPolygon *PolygonHit(const CPlacement3D &plRay, const CPlacement3D &plObject, INDEX iCurrentMip,
                            FLOAT &fHitDistance);  // nearest face along the ray; NULL and 100000 for none
  FLOAT3D GetCollisionBoxMin(INDEX iBox);               // the data's box, unstretched
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox);

  void Write_t(CTStream *pstr);                         // "ANOB", then "MODT" settings
  void Read_t(CTStream *pstr);                          // also the older form without "MODT"
};

// A model attached to a position of its parent.
class ENGINE_API CAttachmentModelObject {
public:
  CListNode amo_lnInMain;            // link in the parent's attachment list
  INDEX amo_iAttachedPosition;       // position on the parent model
  CPlacement3D amo_plRelative;       // placement relative to the parent
  CModelObject amo_moModelObject;    // the attached model

  CAttachmentModelObject(void) : amo_iAttachedPosition(0) {}
};

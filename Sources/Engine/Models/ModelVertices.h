#pragma once
// Packed frame vertices turned into object-space positions and normals, and the frame in which an
// attachment sits on its parent. The model objects' vertex queries, attachment placements and ray
// hits (ModelVertices.cpp, ModelPolygonHits.cpp) and the renderer unpack through these, so what
// they report stands where the model is drawn.
//
// A packed coordinate p becomes (p - packed centre) x stretch, per axis, where the stretch is the
// model data's stretch times the object's. Two frames blend by a ratio r: frame A's value at r = 0,
// frame B's at r = 1, else A + (B - A) x r; normals blend the same way and are not renormalised.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CModelData;
class CAttachmentModelObject;
struct ModelFrameVertex8;
struct ModelFrameVertex16;

// Where one model's vertices are unpacked from: the first packed vertex of each of two frames (of
// the 8-bit or of the 16-bit kind), the ratio between them, the stretch and the packed centre.
struct ENGINE_API ModelUnpackContext {
  const ModelFrameVertex8 *muc_pmfv8A = NULL, *muc_pmfv8B = NULL;    // 8-bit frames, or NULL
  const ModelFrameVertex16 *muc_pmfv16A = NULL, *muc_pmfv16B = NULL; // 16-bit frames, or NULL
  FLOAT muc_fRatio = 0.0f;                    // 0: frame A, 1: frame B
  FLOAT3D muc_vStretch = FLOAT3D(1.0f, 1.0f, 1.0f); // model data's stretch x object's stretch
  FLOAT3D muc_vPackedCentre = FLOAT3D(0.0f, 0.0f, 0.0f);

  void SetFrames(CModelData &md, INDEX iFrameA, INDEX iFrameB, FLOAT fRatio, const FLOAT3D &vObjectStretch); // of model data
  void SetPacked(const void *pvFrameA, const void *pvFrameB, BOOL b16Bit, FLOAT fRatio, const FLOAT3D &vStretch,
                 const FLOAT3D &vPackedCentre);                  // of first packed vertices, as a render record has them
  void Position(INDEX iVertex, FLOAT3D &vPosition) const;        // blended object-space position
  void Normal(INDEX iVertex, FLOAT3D &vNormal) const;            // blended normal
};

// Whether the data has the attachment's position. A copy keeps the attachments it had across
// other data, which may have fewer positions: one past them sits nowhere and is left out.
ENGINE_API BOOL HasAttachmentPosition(const CModelData *pmd, const CAttachmentModelObject &amo);

ENGINE_API FLOAT BlendPacked(FLOAT fA, FLOAT fB, FLOAT fRatio);  // A at 0, B at 1, else A + (B - A) x r
ENGINE_API void VertexNormal16(const ModelFrameVertex16 &mfv, FLOAT3D &vNormal); // from the heading and pitch codes
// The basis of an attachment frame from its centre, front and up vertices: z along centre - front,
// x along (up - centre) x z, y along z x x; the columns of the matrix are x, y and z.
ENGINE_API void MakeAttachmentBasis(const FLOAT3D &vCenter, const FLOAT3D &vFront, const FLOAT3D &vUp,
                                    FLOATmatrix3D &mBasis);

// Model placeholders: the engine's box model, standing on its origin and sized by its path, with
// what the game's code asks of a model: 16 frames, 60 animations (the code plays numbers up to
// 58, the player's body), 16 attachment positions (a player's body carries weapons at 1 to 12 and
// the held item at 13; a creature's stand before its chest, where its guns show) and three
// collision boxes, standing, small and flat, for the code that switches between them. Animation k
// shows frames k mod 16 and 15 - k mod 16, so its length is two frame times; a weapon's shot waits
// for its animation, so weapons' frames last long enough for the longest wait of a cycle (the
// knife's 0.35 s cut).

#include "Placeholders.h"
#include "Manifest.h"

#include <Engine/Base/CTString.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelVertices.h>

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace datagen {

bool MatchesPattern(const std::string &strPath, const std::string &strPattern)
{
  // the usual backtracking match of one '*' at a time
  size_t iPath = 0, iPattern = 0, iStarPattern = std::string::npos, iStarPath = 0;
  while (iPath < strPath.size()) {
    if (iPattern < strPattern.size() && (strPattern[iPattern] == '?' ||
        tolower((unsigned char)strPattern[iPattern]) == tolower((unsigned char)strPath[iPath]))) {
      iPath++;
      iPattern++;
    } else if (iPattern < strPattern.size() && strPattern[iPattern] == '*') {
      iStarPattern = iPattern++;
      iStarPath = iPath;
    } else if (iStarPattern != std::string::npos) {
      iPattern = iStarPattern + 1;
      iPath = ++iStarPath;
    } else {
      return false;
    }
  }
  while (iPattern < strPattern.size() && strPattern[iPattern] == '*') {
    iPattern++;
  }
  return iPattern == strPattern.size();
}

void ModelSizes::Load(const std::string &strFile)
{
  for (const TableRow &tr : TableRows(strFile)) {
    std::istringstream ssLine(tr.tr_strLine);
    Row row;
    if (!(ssLine >> row.strPattern >> row.vSize(1) >> row.vSize(2) >> row.vSize(3)) ||
        row.vSize(1) <= 0 || row.vSize(2) <= 0 || row.vSize(3) <= 0) {
      throw std::runtime_error(tr.Where() + "expected a pattern and three sizes above 0");
    }
    row.fFrameTime = 0.0f;
    std::string strFrameTime;
    if (ssLine >> strFrameTime) {
      std::istringstream ssFrameTime(strFrameTime);
      std::string strRest;
      if (!(ssFrameTime >> row.fFrameTime) || ssFrameTime >> strRest || !(row.fFrameTime > 0) || ssLine >> strRest) {
        throw std::runtime_error(tr.Where() + "expected a frame time above 0 after the sizes");
      }
    }
    ms_arows.push_back(row);
  }
}

FLOAT3D ModelSizes::SizeOf(const std::string &strPath) const
{
  for (const Row &row : ms_arows) {
    if (MatchesPattern(strPath, row.strPattern)) {
      return row.vSize;
    }
  }
  return FLOAT3D(0.5f, 0.5f, 0.5f);
}

FLOAT ModelSizes::FrameTimeOf(const std::string &strPath) const
{
  for (const Row &row : ms_arows) {
    if (MatchesPattern(strPath, row.strPattern)) {
      return row.fFrameTime > 0 ? row.fFrameTime : ModelFrameTime(strPath);
    }
  }
  return ModelFrameTime(strPath);
}

FLOAT ModelFrameTime(const std::string &strPath)
{
  return ToLower(strPath).find("/weapons/") != std::string::npos ? 0.25f : 0.1f;
}

// The crate bus seats a rider on each of 24 positions; every other model has the usual number.
static INDEX AttachmentsOf(const std::string &strPath)
{
  return ToLower(strPath).find("/cratebus/") != std::string::npos ? 24 : MODEL_ATTACHMENTS;
}

void WriteModel_t(const std::string &strPath, const ModelSizes &ms)
{
  BoxModelSpec bms;
  bms.bms_vSize = ms.SizeOf(strPath);
  bms.bms_ctFrames = MODEL_FRAMES;
  bms.bms_ctAnimations = MODEL_ANIMATIONS;
  bms.bms_ctAttachments = AttachmentsOf(strPath);
  bms.bms_ctCollisionBoxes = 3;
  CModelData md;
  BuildBoxModel(md, bms);

  // the skin of the same name, when the entity binds one, whole on every face
  md.md_Width = md.md_Height = TEXTURE_MEXELS;
  for (INDEX iMip = 0; iMip < md.md_MipCt; iMip++) {
    CStaticArray<ModelTextureVertex> &amtv = md.md_MipInfos[iMip].mmpi_TextureVertices;
    for (INDEX i = 0; i < amtv.Count(); i++) {
      amtv[i].mtv_iU = amtv[i].mtv_iU != 0 ? TEXTURE_MEXELS : 0;
      amtv[i].mtv_iV = amtv[i].mtv_iV != 0 ? TEXTURE_MEXELS : 0;
    }
  }

  // a creature holds what it carries (its guns, say) before its chest, towards the side of the
  // position's corner, where a picture shows it; other models keep theirs above them
  if (ToLower(strPath).find("/enemies/") != std::string::npos) {
    const FLOAT3D vMin(-bms.bms_vSize(1) * 0.5f, 0.0f, -bms.bms_vSize(3) * 0.5f);
    const FLOAT3D vMax(bms.bms_vSize(1) * 0.5f, bms.bms_vSize(2), bms.bms_vSize(3) * 0.5f);
    auto Corner = [&](INDEX i) {
      return FLOAT3D((i & 1) ? vMax(1) : vMin(1), (i & 2) ? vMax(2) : vMin(2), (i & 4) ? vMax(3) : vMin(3));
    };
    for (INDEX i = 0; i < md.md_aampAttachedPosition.Count(); i++) {
      CAttachedModelPosition &amp = md.md_aampAttachedPosition[i];
      const FLOAT3D vCorner = Corner(amp.amp_iCenterVertex);
      FLOATmatrix3D mBasis;
      MakeAttachmentBasis(vCorner, Corner(amp.amp_iFrontVertex), Corner(amp.amp_iUpVertex), mBasis);
      const FLOAT3D vHeld(vCorner(1) * 0.5f, bms.bms_vSize(2) * 0.55f, vMin(3) - 0.1f);
      FLOATmatrix3D mInverse = mBasis;
      mInverse.Transpose();
      amp.amp_plRelativePlacement.pl_vPosition = mInverse * (vHeld - vCorner);
      // the carried model's own axes as the creature's
      ANGLE3D aHeld;
      DecomposeRotationMatrixNoSnap(aHeld, mInverse);
      amp.amp_plRelativePlacement.pl_aOrientation = aHeld;
    }
  }

  const FLOAT fFrameTime = ms.FrameTimeOf(strPath);
  for (INDEX iAnim = 0; iAnim < MODEL_ANIMATIONS; iAnim++) {
    INDEX aiFrames[2] = {iAnim % MODEL_FRAMES, MODEL_FRAMES - 1 - iAnim % MODEL_FRAMES};
    md.SetFrames(iAnim, 2, aiFrames);
    md.SetSpeed(iAnim, fFrameTime);
  }

  const FLOAT fW = bms.bms_vSize(1) * 0.5f, fH = bms.bms_vSize(2), fD = bms.bms_vSize(3) * 0.5f;
  struct {
    const char *strName;
    FLOAT3D vMin, vMax;
  } aBoxes[3] = {
    {"Standing", FLOAT3D(-fW, 0.0f, -fD), FLOAT3D(fW, fH, fD)},
    {"Small", FLOAT3D(-fW * 0.5f, 0.0f, -fD * 0.5f), FLOAT3D(fW * 0.5f, fH * 0.5f, fD * 0.5f)},
    // lying along its length
    {"Flat", FLOAT3D(-fW, 0.0f, -fH * 0.5f), FLOAT3D(fW, fH * 0.25f, fH * 0.5f)},
  };
  for (INDEX iBox = 0; iBox < 3; iBox++) {
    CModelCollisionBox &mcb = md.md_acbCollisionBox[iBox];
    mcb.SetBox(aBoxes[iBox].vMin, aBoxes[iBox].vMax);
    mcb.mcb_strName = aBoxes[iBox].strName;
  }
  SaveSerial_t(md, strPath);
}

}  // namespace datagen

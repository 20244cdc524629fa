#include <Engine/Graphics/TextureEffect.h>

#include <cstring>

CTextureEffectSource::CTextureEffectSource(void)
{
  tes_ptegGlobal = NULL;
  tes_ulKind = 0;
  memset(tes_aubParameters, 0, sizeof(tes_aubParameters));
}

void CTextureEffectSource::Clear(void)
{
  tes_aParticles.Clear();
}

void CTextureEffectSource::Initialize(CTextureEffectGlobal *ptegGlobal, ULONG ulKind, INDEX, INDEX, INDEX, INDEX)
{
  tes_ptegGlobal = ptegGlobal;
  tes_ulKind = ulKind;
}

void CTextureEffectSource::Animate(void)
{
}

CTextureEffectGlobal::CTextureEffectGlobal(CTextureData *ptdTexture, ULONG ulPreset)
{
  teg_ptdTexture = ptdTexture;
  teg_ulPreset = ulPreset;
  teg_updAnimated.Invalidate();
}

BOOL CTextureEffectGlobal::IsWater(void) const
{
  return teg_ulPreset <= 3;
}

INDEX CTextureEffectGlobal::SourceKinds(void) const
{
  return IsWater() ? TEG_WATERKINDS : TEG_FIREKINDS;
}

void CTextureEffectGlobal::AddEffectSource(ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  CTextureEffectSource *ptes = teg_atesSources.New(1);
  ptes->Initialize(this, ulKind, iU0, iV0, iU1, iV1);
}

void CTextureEffectGlobal::Animate(void)
{
}

void CTextureEffectGlobal::Render(INDEX, INDEX, INDEX)
{
}

// Writes the seed corpus of TextureFileFuzz: plain, alpha, animated and effect textures as the
// engine writes them, one naming a base texture, and a version-3 file of 16-bit frames. The
// water, plasma and fire textures hold a source of every kind of their preset and name the base
// texture the target keeps in its sandbox.
//   TextureFileSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>

#include <cstdio>
#include <cstring>
#include <string>

static void Picture(CImageInfo &ii, INDEX pixW, INDEX pixH, INDEX iBits)
{
  const INDEX ctBytes = pixW * pixH * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX i = 0; i < ctBytes; i++) {
    pub[i] = (UBYTE)(i * 29 + 5);
  }
  ii.Clear();
  ii.Attach(pub, pixW, pixH, iBits);
}

static void Save(const std::string &strDir, const char *strName, CTextureData &td)
{
  CTMemoryStream strm;
  td.Write_t(&strm);
  SaveSeed(strDir, strName, strm);
}

static SQUAD FrozenCounter(void) { return 0; }

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: TextureFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  // textures stamp their changes with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  try {
    CImageInfo ii;
    CTextureData tdPlain, tdAlpha, tdAnimated, tdEffect;
    Picture(ii, 8, 4, 24);
    tdPlain.Create_t(&ii, 1024, 15, FALSE);
    Save(strDir, "Plain.tex", tdPlain);
    Picture(ii, 4, 4, 32);
    tdAlpha.Create_t(&ii, 256, 2, TRUE);
    Save(strDir, "Alpha.tex", tdAlpha);
    tdAnimated.CreateAnimations(2, "None", 0, 0.02f);
    INDEX aiFrames[3] = {1, 0, 2};
    tdAnimated.SetFrames(1, 3, aiFrames);
    Picture(ii, 2, 2, 24);
    tdAnimated.Create_t(&ii, 64, 15, FALSE);
    tdAnimated.AddFrame_t(&ii);
    tdAnimated.AddFrame_t(&ii);
    Save(strDir, "Animated.tex", tdAnimated);
    // effects with a source of every kind, on the target's base
    const struct { const char *strName; INDEX pixW, pixH; ULONG ulPreset; } aeffects[] = {
      {"Fire.tex", 32, 32, 10}, {"Plasma.tex", 16, 32, 5}, {"Water.tex", 64, 32, 1}};
    for (const auto &e : aeffects) {
      tdEffect.CreateEffectTexture(e.pixW, e.pixH, 16 * e.pixW, NULL, e.ulPreset);
      CTextureEffectGlobal &teg = *tdEffect.td_ptegEffect;
      for (INDEX iKind = 0; iKind < teg.SourceKinds(); iKind++) {
        teg.AddEffectSource(iKind, 2 + iKind, 20 - iKind, iKind % 3 == 0 ? 2 + iKind : 14 + iKind, 25);
      }
      CTMemoryStream strm;
      tdEffect.Write_t(&strm);
      strm.WriteID_t(CChunkID("BAST"));
      strm << CTFileName(CTString("Textures/Base.tex"));
      SaveSeed(strDir, e.strName, strm);
    }
    // the last effect with older buffers (twice both buffers of water) and a detail name
    CTMemoryStream strmOlder;
    tdEffect.Write_t(&strmOlder);
    strmOlder.WriteID_t(CChunkID("FXBF"));
    for (INDEX i = 0; i < 4 * tdEffect.td_pixEffectBufferWidth * (tdEffect.td_pixEffectBufferHeight + 2) * 2; i++) {
      strmOlder << (UBYTE)i;
    }
    strmOlder.WriteID_t(CChunkID("DTLT"));
    strmOlder << CTFileName(CTString("Textures/Detail.tex"));
    SaveSeed(strDir, "OlderBuffers.tex", strmOlder);

    // a base named after the animations, and a version-3 file of 5-5-5 pixels
    CTMemoryStream strmBased;
    tdPlain.Write_t(&strmBased);
    strmBased.WriteID_t(CChunkID("BAST"));
    strmBased << CTFileName(CTString("Textures\\Base.tex"));
    SaveSeed(strDir, "Based.tex", strmBased);
    CTMemoryStream strmOld;
    strmOld.WriteID_t(CChunkID("TVER"));
    strmOld << (INDEX)3;
    strmOld.WriteID_t(CChunkID("TDAT"));
    const INDEX ctChain = GetMipmapOffset(15, 4, 2);
    strmOld << (ULONG)0 << (INDEX)4096 << (INDEX)2048 << (INDEX)2 << (INDEX)0 << (INDEX)10 << (INDEX)(2 * ctChain)
            << (INDEX)1;
    strmOld.WriteID_t(CChunkID("FRMS"));
    for (INDEX i = 0; i < ctChain; i++) {
      strmOld << (UWORD)(0x1234 * (i + 1));
    }
    strmOld.WriteID_t(CChunkID("ANIM"));
    CAnimData ad;
    ad.DefaultAnimation();
    ad.Write_t(&strmOld);
    SaveSeed(strDir, "Version3.tex", strmOld);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}

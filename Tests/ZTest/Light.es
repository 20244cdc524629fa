312
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>
%}

// The light's behaviour bits, in the order of the light-source flags.
enum ZLightFlag {
  0 ZLF_DIRECTIONAL "Directional",
  1 ZLF_CASTSHADOWS "Cast shadows",
  2 ZLF_DIFFUSION "Diffusion",
  3 ZLF_DARKLIGHT "Dark light",
  4 ZLF_SUBSTRACTAMBIENT "Substract ambient",
  5 ZLF_NONPERSISTENT "Non-persistent",
  6 ZLF_LENSFLAREONLY "Lens flare only",
  7 ZLF_DYNAMIC "Dynamic",
};

// An entity that shines: its light follows its properties. Asked for its light before it
// started (as the entity reader asks before reading the light's chunk), it takes the
// properties without searching, leaving the layers to the chunk. Whether the light is set
// is the light's own entity, which is never stored: a light read back is set up anew.
class CZLight : CEntity {
name "ZLight";
thumbnail "";

properties:
  1 RANGE m_rFallOff "Fall-off" = 10.0f,
  2 RANGE m_rHotSpot "Hot-spot" = 5.0f,
  3 COLOR m_colColor "Color" = 0xFFFFFF00,
  4 flags ZLightFlag m_ulLightFlags "Flags" = 0x2,
  {
    CLightSource m_lsLightSource;
  }

components:

functions:
  // The light as the properties describe it.
  void FillLightSource(CLightSource &ls)
  {
    ls.ls_ulFlags = m_ulLightFlags;
    ls.ls_rHotSpot = m_rHotSpot;
    ls.ls_rFallOff = m_rFallOff;
    ls.ls_colColor = m_colColor;
    ls.ls_colAmbient = 0;
    ls.ls_ubPolygonIllumination = 0;
    ls.ls_fNearClipDistance = 0.1f;
    ls.ls_fFarClipDistance = 0.01f;
    ls.ls_plftLensFlare = NULL;
    ls.ls_paoAnimation = NULL;
    ls.ls_paoAmbientAnimation = NULL;
  }

  // Takes the properties anew: layers are renewed as far as they changed.
  void SetupLightSource(void)
  {
    CLightSource lsNew;
    FillLightSource(lsNew);
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  CLightSource *GetLightSource(void)
  {
    if (m_lsLightSource.ls_penEntity == NULL) {
      CLightSource lsNew;
      FillLightSource(lsNew);
      m_lsLightSource.ls_penEntity = this;
      m_lsLightSource.SetLightSourceWithNoDiscarding(lsNew);
    }
    return &m_lsLightSource;
  }

procedures:
  Main() {
    // the first set-up below searches; an ask while starting must not take its place
    m_lsLightSource.ls_penEntity = this;
    InitAsVoid();
    SetupLightSource();
    return;
  }
};

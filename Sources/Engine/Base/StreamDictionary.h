#pragma once
// The preload of a stream's file-name dictionary obtains textures and models from their
// stocks. Until the stocks exist, these two records say how a resource is obtained and
// released; with no functions set, preloading skips the resource.

#include <Engine/Base/Types.h>

class CSerial;
class CTFileName;

struct CDictionaryPreloader {
  CSerial *(*dp_pObtain_t)(const CTFileName &fnmFile);   // one use more; throws when it cannot load
  void (*dp_pRelease)(CSerial *pser);                     // one use less
};

ENGINE_API extern CDictionaryPreloader _dpTexturePreloader;  // ".tex" names
ENGINE_API extern CDictionaryPreloader _dpModelPreloader;    // ".mdl" names

#include "LevelBuilder.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/LightSource.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define MAX_LINE 1023   // characters of a line, as the engine's text readers take them

// A line's error: the message alone, placed by the caller.
struct LineError {
  std::string le_strMessage;
};

[[noreturn]] void Fail(const std::string &strMessage)
{
  throw LineError{strMessage};
}

/*----------------------------------------------------------------- reading the text */

// One directive: its words, quotes kept out of them; a "Property"=value word keeps its '='.
struct Directive {
  INDEX di_iLine;
  std::vector<std::string> di_astrWords;
  std::vector<bool> di_abQuoted;   // the word began with a quote
};

std::vector<std::string> SplitWords(const std::string &strLine, std::vector<bool> &abQuoted)
{
  std::vector<std::string> astr;
  size_t i = 0;
  while (i < strLine.size()) {
    if (isspace((unsigned char)strLine[i])) {
      i++;
      continue;
    }
    if (strLine[i] == '#') {
      break;
    }
    std::string strWord;
    const bool bQuoted = strLine[i] == '"';
    while (i < strLine.size() && !isspace((unsigned char)strLine[i])) {
      if (strLine[i] != '"') {
        strWord += strLine[i++];
        continue;
      }
      const size_t iClose = strLine.find('"', i + 1);
      if (iClose == std::string::npos) {
        Fail("unterminated string");
      }
      strWord += strLine.substr(i + 1, iClose - i - 1);
      i = iClose + 1;
    }
    astr.push_back(strWord);
    abQuoted.push_back(bQuoted);
  }
  return astr;
}

FLOAT Number(const std::string &str)
{
  char *pchEnd = NULL;
  errno = 0;
  const double d = strtod(str.c_str(), &pchEnd);
  // "inf", "nan" and numbers too big for a FLOAT would make geometry and properties undefined
  if (str.empty() || *pchEnd != 0 || errno != 0 || !(fabs(d) <= FLT_MAX)) {
    Fail("'" + str + "' is not a number");
  }
  return (FLOAT)d;
}

ULONG Word32(const std::string &str)
{
  char *pchEnd = NULL;
  errno = 0;
  const long long ll = strtoll(str.c_str(), &pchEnd, 0);
  if (str.empty() || *pchEnd != 0 || errno != 0 || ll < -2147483648LL || ll > 0xFFFFFFFFLL) {
    Fail("'" + str + "' is not a 32-bit number");
  }
  return (ULONG)ll;
}

FLOAT3D Vector3(const std::vector<std::string> &astr, size_t i)
{
  if (i + 3 > astr.size()) {
    Fail("three numbers expected");
  }
  return FLOAT3D(Number(astr[i]), Number(astr[i + 1]), Number(astr[i + 2]));
}

// How far from the origin the collision grid tells places apart: 32000 cells of 2 units each way;
// boxes beyond fall into the edge cells. A level's places lie within it on every axis.
static const FLOAT fWorldExtent = 64000.0f;

// A place in the world: within the extent the engine tells places apart.
FLOAT3D Position(const std::vector<std::string> &astr, size_t i)
{
  const FLOAT3D v = Vector3(astr, i);
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    if (fabsf(v(iAxis)) > fWorldExtent) {
      Fail("'" + astr[i + iAxis - 1] + "' lies beyond the world's extent of " + std::to_string((int)fWorldExtent));
    }
  }
  return v;
}

/*----------------------------------------------------------------- the level */

// The surfaces of a room that may carry a texture, told apart by the way their faces look.
enum RoomSurface {
  RS_FLOOR,
  RS_WALLS,
  RS_CEILING,
  RS_COUNT,
};
const char *const _astrSurfaces[RS_COUNT] = {"floor", "walls", "ceiling"};

struct Room {
  INDEX ro_iLine;
  std::string ro_strName;
  FLOATaabbox3D ro_box;
  COLOR ro_colAmbient;
  UBYTE ro_ubForce;                          // the sector's force index
  UBYTE ro_ubFloorSurface;                   // the floor's surface type of the world's table
  CStaticStackArray<FLOATaabbox3D> ro_aboxDoorways;
  CTextureObject ro_atoTextures[RS_COUNT];   // on layer 0 of each surface; none bound for none
};

struct Doorway {
  INDEX dw_iLine;
  Room *dw_apro[2];
  FLOATaabbox3D dw_box;
};

struct Placed {
  const Directive *pl_pdi;
  CEntity *pl_pen;
  BOOL pl_bLight;
  size_t pl_iFirstProperty;   // word index of the first property
};

class CLevel {
public:
  CWorld &lv_wo;
  CEntity *lv_penBase;
  const Directive *lv_pdiWorld;
  size_t lv_iFirstWorldProperty;   // word index of the world's first property
  std::string lv_strWorldClass;
  std::vector<Room *> lv_aproRooms;
  std::vector<Doorway> lv_adwDoorways;
  std::vector<Placed> lv_aplEntities;
  std::vector<std::pair<std::string, CEntity *>> lv_aLabels;

  CLevel(CWorld &wo) : lv_wo(wo), lv_penBase(NULL), lv_pdiWorld(NULL), lv_iFirstWorldProperty(0) {}
  ~CLevel(void)
  {
    for (Room *pro : lv_aproRooms) {
      delete pro;
    }
  }
  Room *FindRoom(const std::string &strName);
  void World(const Directive &di);
  void AddRoom(const Directive &di);
  void Portal(const Directive &di);
  void Entity(const Directive &di, BOOL bLight);
  void Brush(const Directive &di);
  CEntity *Place(const Directive &di, const std::string &strLabel, const CPlacement3D &pl, BOOL bLight,
                 size_t iFirstProperty);
  void BuildRooms(void);
  void CheckSharedFaces(BOOL bCSG);
  void BuildRoomsByCSG(void);
  Room *RoomOfSector(const CBrushSector &bsc);
  void DressRooms(void);
  void SetProperty(CEntity *pen, const std::string &strAssignment);
  void SetProperties(CEntity *pen, const Directive &di, size_t iFirst);
  void StartEntities(void);
};

CTFileName ClassFile(const std::string &strClass)
{
  return CTString(("Classes/" + strClass + ".ecl").c_str());
}

CEntity *CreateOfClass(CWorld &wo, const std::string &strClass, const CPlacement3D &pl)
{
  CEntity *pen = NULL;
  try {
    pen = wo.CreateEntity_t(pl, ClassFile(strClass));
  } catch (char *strError) {
    Fail(strError);
  }
  return pen;
}

Room *CLevel::FindRoom(const std::string &strName)
{
  for (Room *pro : lv_aproRooms) {
    if (pro->ro_strName == strName) {
      return pro;
    }
  }
  Fail("unknown room '" + strName + "'");
}

void CLevel::World(const Directive &di)
{
  const std::vector<std::string> &astr = di.di_astrWords;
  if (lv_penBase != NULL) {
    Fail("the world is declared already");
  }
  if (astr.size() < 3 || !di.di_abQuoted[1]) {
    Fail("usage: world \"NAME\" CLASS [spawn FLAGS] [background 0xRRGGBBAA] [\"Property\"=value]...");
  }
  lv_wo.SetName(CTString(astr[1].c_str()));
  size_t i = 3;
  for (; i < astr.size() && astr[i].find('=') == std::string::npos; i += 2) {
    if (i + 1 >= astr.size()) {
      Fail("'" + astr[i] + "' needs a value");
    }
    if (astr[i] == "spawn") {
      lv_wo.SetSpawnFlags(Word32(astr[i + 1]));
    } else if (astr[i] == "background") {
      lv_wo.SetBackgroundColor(Word32(astr[i + 1]));
    } else {
      Fail("unknown world attribute '" + astr[i] + "'");
    }
  }
  lv_pdiWorld = &di;
  lv_iFirstWorldProperty = i;
  lv_strWorldClass = astr[2];
  lv_penBase = CreateOfClass(lv_wo, astr[2], CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  if (strcmp(lv_penBase->en_pecClass->ecl_pdecDLLClass->dec_strName, "WorldBase") != 0) {
    Fail("class '" + astr[2] + "' is not a world base");
  }
  // as an editor tells the first world base of a new world, which may make itself a zoning brush
  lv_penBase->HandleEvent(EFirstWorldBase());
  lv_penBase->Initialize(_eVoidEvent);
  if (lv_penBase->en_RenderType != CEntity::RT_BRUSH || !(lv_penBase->en_ulFlags & ENF_ZONING)) {
    Fail("class '" + astr[2] + "' is not a zoning brush");
  }
}

void CLevel::AddRoom(const Directive &di)
{
  const std::vector<std::string> &astr = di.di_astrWords;
  if (lv_penBase == NULL) {
    Fail("rooms come after the world");
  }
  const char *strUsage =
      "usage: room NAME x0 y0 z0 x1 y1 z1 [ambient 0xRRGGBBAA] [force N] [surface N] [floor TEX] [walls TEX] [ceiling TEX]";
  if (astr.size() < 8 || astr.size() % 2 != 0) {
    Fail(strUsage);
  }
  for (Room *pro : lv_aproRooms) {
    if (pro->ro_strName == astr[1]) {
      Fail("room '" + astr[1] + "' is declared already");
    }
  }
  const FLOAT3D v0 = Position(astr, 2), v1 = Position(astr, 5);
  if (!(v0(1) < v1(1) && v0(2) < v1(2) && v0(3) < v1(3))) {
    Fail("a room needs its lower corner first and some size on every axis");
  }
  // a room inside or across another would be one space with two sectors, or one, depending
  // on how the level is built
  const FLOATaabbox3D box(v0, v1);
  for (Room *pro : lv_aproRooms) {
    const FLOATaabbox3D &boxOther = pro->ro_box;
    BOOL bOverlap = TRUE;
    for (INDEX i = 1; i <= 3; i++) {
      bOverlap = bOverlap && box.Min()(i) < boxOther.Max()(i) && boxOther.Min()(i) < box.Max()(i);
    }
    if (bOverlap) {
      Fail("room '" + astr[1] + "' overlaps room '" + pro->ro_strName + "'");
    }
  }
  Room *pro = new Room;
  lv_aproRooms.push_back(pro);
  pro->ro_iLine = di.di_iLine;
  pro->ro_strName = astr[1];
  pro->ro_box = FLOATaabbox3D(v0, v1);
  pro->ro_colAmbient = 0;
  pro->ro_ubForce = 0;
  pro->ro_ubFloorSurface = 0;
  // the attributes, each once; a texture is read here, so that one that cannot be is this line's error
  std::vector<std::string> astrGiven;
  for (size_t i = 8; i < astr.size(); i += 2) {
    const std::string &strAttribute = astr[i];
    if (std::find(astrGiven.begin(), astrGiven.end(), strAttribute) != astrGiven.end()) {
      Fail("'" + strAttribute + "' is given twice");
    }
    astrGiven.push_back(strAttribute);
    if (strAttribute == "ambient") {
      pro->ro_colAmbient = Word32(astr[i + 1]);
      continue;
    }
    if (strAttribute == "force") {
      const ULONG ulForce = Word32(astr[i + 1]);
      if (ulForce > 255) {
        Fail("a force index is 0 to 255");
      }
      pro->ro_ubForce = (UBYTE)ulForce;
      continue;
    }
    if (strAttribute == "surface") {
      const ULONG ulSurface = Word32(astr[i + 1]);
      if (ulSurface > 255) {
        Fail("a surface type is 0 to 255");
      }
      pro->ro_ubFloorSurface = (UBYTE)ulSurface;
      continue;
    }
    const char *const *pstrSurface = std::find(_astrSurfaces, _astrSurfaces + RS_COUNT, strAttribute);
    if (pstrSurface == _astrSurfaces + RS_COUNT) {
      Fail(strUsage);
    }
    try {
      pro->ro_atoTextures[pstrSurface - _astrSurfaces].SetData_t(CTString(CTFileName::convertFromWin32(astr[i + 1].c_str())));
    } catch (char *strError) {
      Fail(strError);
    }
  }
}

// A doorway lies flat where a face of each room meets the other's, inside both faces.
void CLevel::Portal(const Directive &di)
{
  const std::vector<std::string> &astr = di.di_astrWords;
  if (astr.size() != 9) {
    Fail("usage: portal ROOM1 ROOM2 x0 y0 z0 x1 y1 z1");
  }
  Room *pro1 = FindRoom(astr[1]), *pro2 = FindRoom(astr[2]);
  const FLOAT3D v0 = Position(astr, 3), v1 = Position(astr, 6);
  INDEX iAxis = 0;
  for (INDEX i = 1; i <= 3; i++) {
    if (v0(i) == v1(i)) {
      iAxis = i;
    } else if (v0(i) > v1(i)) {
      Fail("a doorway needs its lower corner first");
    }
  }
  if (iAxis == 0) {
    Fail("a doorway lies flat on one axis");
  }
  const FLOAT fPlane = v0(iAxis);
  const FLOATaabbox3D &box1 = pro1->ro_box, &box2 = pro2->ro_box;
  const BOOL bTouch = (box1.Max()(iAxis) == fPlane && box2.Min()(iAxis) == fPlane) ||
                      (box1.Min()(iAxis) == fPlane && box2.Max()(iAxis) == fPlane);
  const FLOATaabbox3D boxDoor(v0, v1);
  for (INDEX i = 1; i <= 3; i++) {
    if (i != iAxis && (v0(i) < std::max(box1.Min()(i), box2.Min()(i)) || v1(i) > std::min(box1.Max()(i), box2.Max()(i)))) {
      Fail("the doorway reaches beyond the rooms' faces");
    }
  }
  if (!bTouch) {
    Fail("rooms '" + astr[1] + "' and '" + astr[2] + "' do not meet at the doorway");
  }
  for (Room *pro : {pro1, pro2}) {
    for (INDEX i = 0; i < pro->ro_aboxDoorways.Count(); i++) {
      const FLOATaabbox3D &box = pro->ro_aboxDoorways[i];
      if (box.Min()(iAxis) == fPlane && box.Max()(iAxis) == fPlane) {
        Fail("room '" + pro->ro_strName + "' has a doorway on that face already");
      }
    }
    pro->ro_aboxDoorways.Push() = boxDoor;
  }
  lv_adwDoorways.push_back({di.di_iLine, {pro1, pro2}, boxDoor});
}

void CLevel::Entity(const Directive &di, BOOL bLight)
{
  const std::vector<std::string> &astr = di.di_astrWords;
  const char *strUsage = bLight ? "usage: light CLASS [as LABEL] at x y z h p b [\"Property\"=value]..."
                                : "usage: entity CLASS [as LABEL] at x y z h p b [\"Property\"=value]...";
  if (lv_penBase == NULL) {
    Fail("entities come after the world");
  }
  size_t i = 2;
  std::string strLabel;
  if (astr.size() > 3 && astr[2] == "as") {
    strLabel = astr[3];
    i = 4;
  }
  if (astr.size() < 2 || astr.size() < i + 7 || astr[i] != "at") {
    Fail(strUsage);
  }
  Place(di, strLabel, CPlacement3D(Position(astr, i + 1), Vector3(astr, i + 4)), bLight, i + 7);
}

// An entity of the directive's class, under its label, started with the others.
CEntity *CLevel::Place(const Directive &di, const std::string &strLabel, const CPlacement3D &pl, BOOL bLight,
                       size_t iFirstProperty)
{
  for (const auto &label : lv_aLabels) {
    if (!strLabel.empty() && label.first == strLabel) {
      Fail("label '" + strLabel + "' is used already");
    }
  }
  CEntity *pen = CreateOfClass(lv_wo, di.di_astrWords[1], pl);
  if (!strLabel.empty()) {
    lv_aLabels.push_back({strLabel, pen});
  }
  lv_aplEntities.push_back({&di, pen, bLight, iFirstProperty});
  return pen;
}

// An entity of a brush class (a moving brush, a touch field) whose brush is a box facing out,
// placed at the middle of the box's floor and not turned; the class takes it as its own brush
// when it starts. Its faces all take the one texture on layer 0 and shade as a room's do.
void CLevel::Brush(const Directive &di)
{
  const std::vector<std::string> &astr = di.di_astrWords;
  const char *strUsage = "usage: brush CLASS [as LABEL] x0 y0 z0 x1 y1 z1 [texture TEX] [\"Property\"=value]...";
  if (lv_penBase == NULL) {
    Fail("brushes come after the world");
  }
  size_t i = 2;
  std::string strLabel;
  if (astr.size() > 3 && astr[2] == "as") {
    strLabel = astr[3];
    i = 4;
  }
  if (astr.size() < i + 6) {
    Fail(strUsage);
  }
  const FLOAT3D v0 = Position(astr, i), v1 = Position(astr, i + 3);
  if (!(v0(1) < v1(1) && v0(2) < v1(2) && v0(3) < v1(3))) {
    Fail("a brush needs its lower corner first and some size on every axis");
  }
  i += 6;
  CTextureObject to;
  if (i < astr.size() && astr[i] == "texture") {
    if (i + 1 >= astr.size()) {
      Fail(strUsage);
    }
    try {
      to.SetData_t(CTString(CTFileName::convertFromWin32(astr[i + 1].c_str())));
    } catch (char *strError) {
      Fail(strError);
    }
    i += 2;
  }
  const FLOAT3D vPlace((v0(1) + v1(1)) / 2.0f, v0(2), (v0(3) + v1(3)) / 2.0f);
  CEntity *pen = Place(di, strLabel, CPlacement3D(vPlace, ANGLE3D(0, 0, 0)), FALSE, i);
  pen->InitAsBrush();
  CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeBoxSector(bsc, v0 - vPlace, v1 - vPlace, FALSE);
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    bpo.bpo_colShadow = 0xFFFFFFFFUL;
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
    bpo.bpo_abptTextures[0].bpt_toTexture.Copy(to);
  }
  pen->en_pbrBrush->CalculateBoundingBoxes();
}

void CLevel::BuildRooms(void)
{
  CBrush3D *pbr = lv_penBase->en_pbrBrush;
  CBrushMip *pbm = pbr->GetFirstMip();
  for (Room *pro : lv_aproRooms) {
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    bsc.bsc_pbmBrushMip = pbm;
    MakeRoomSector(bsc, pro->ro_box, pro->ro_aboxDoorways);
    bsc.bsc_strName = pro->ro_strName.c_str();
    bsc.bsc_colAmbient = pro->ro_colAmbient;
  }
  for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
    pbm->bm_abscSectors[i].UpdateSector();
  }
}

// The face area two rooms share: flat on one axis, with some size on the other two.
static BOOL SharedFace(const FLOATaabbox3D &box1, const FLOATaabbox3D &box2, FLOATaabbox3D &boxShared)
{
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    FLOAT fPlane;
    if (box1.Max()(iAxis) == box2.Min()(iAxis)) {
      fPlane = box1.Max()(iAxis);
    } else if (box1.Min()(iAxis) == box2.Max()(iAxis)) {
      fPlane = box1.Min()(iAxis);
    } else {
      continue;
    }
    FLOAT3D vMin, vMax;
    vMin(iAxis) = vMax(iAxis) = fPlane;
    BOOL bArea = TRUE;
    for (INDEX i = 1; i <= 3; i++) {
      if (i != iAxis) {
        vMin(i) = std::max(box1.Min()(i), box2.Min()(i));
        vMax(i) = std::min(box1.Max()(i), box2.Max()(i));
        bArea = bArea && vMin(i) < vMax(i);
      }
    }
    if (bArea) {
      boxShared = FLOATaabbox3D(vMin, vMax);
      return TRUE;
    }
  }
  return FALSE;
}

// Rooms that share face area are joined by a portal: without one, built from sectors they
// would be two walls back to back, while CSG opens all the face area they share. So the level
// must say so with a portal, and for CSG one that covers all of it. Errors carry their line
// ahead of the message.
void CLevel::CheckSharedFaces(BOOL bCSG)
{
  for (size_t j = 0; j < lv_aproRooms.size(); j++) {
    for (size_t i = 0; i < j; i++) {
      Room *pro1 = lv_aproRooms[i], *pro2 = lv_aproRooms[j];
      FLOATaabbox3D boxShared;
      if (!SharedFace(pro1->ro_box, pro2->ro_box, boxShared)) {
        continue;
      }
      const Doorway *pdw = NULL;
      for (const Doorway &dw : lv_adwDoorways) {
        if ((dw.dw_apro[0] == pro1 && dw.dw_apro[1] == pro2) || (dw.dw_apro[0] == pro2 && dw.dw_apro[1] == pro1)) {
          pdw = &dw;
        }
      }
      const std::string strRooms = "rooms '" + pro1->ro_strName + "' and '" + pro2->ro_strName + "'";
      if (pdw == NULL) {
        Fail(std::to_string(pro2->ro_iLine) + "\n" + strRooms + " share face area without a portal");
      }
      if (bCSG && pdw->dw_box != boxShared) {
        Fail(std::to_string(pdw->dw_iLine) + "\n" + "the doorway is smaller than the face " + strRooms +
             " share, which CSG opens whole");
      }
    }
  }
}

// Each room a box template of the world class in a world of its own, added to the base.
void CLevel::BuildRoomsByCSG(void)
{
  const CPlacement3D plOrigin(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  for (Room *pro : lv_aproRooms) {
    CWorld woTemplate;
    CEntity *penTemplate = CreateOfClass(woTemplate, lv_strWorldClass, plOrigin);
    penTemplate->Initialize(_eVoidEvent);
    try {
      MakeBoxTemplate(*penTemplate->en_pbrBrush, DOUBLE3D(pro->ro_box.Min()), DOUBLE3D(pro->ro_box.Max()), TRUE,
                      pro->ro_strName.c_str(), pro->ro_colAmbient);
    } catch (char *strError) {
      Fail(std::to_string(pro->ro_iLine) + "\n" + strError);
    }
    lv_wo.CSGAdd(*lv_penBase, woTemplate, *penTemplate, plOrigin);
  }
}

// The room a sector was built for, by its name; NULL for none.
Room *CLevel::RoomOfSector(const CBrushSector &bsc)
{
  Room *pro = NULL;
  for (Room *proNamed : lv_aproRooms) {
    pro = proNamed->ro_strName == bsc.bsc_strName.str_String ? proNamed : pro;
  }
  return pro;
}

// A room's sector takes its force index. Layer 0 of every face of a room takes the texture of
// its surface: a face looking up is floor, one looking down ceiling, the others wall, the
// pieces of wall around a doorway too. A portal takes none: it is seen through. Every face
// shades its textures with its shadow map, white through the world's "Shade" blending, as an
// editor's new faces do (and as rooms added by CSG come already): a face without would be drawn
// black where its light map lies.
void CLevel::DressRooms(void)
{
  CBrushMip *pbm = lv_penBase->en_pbrBrush->GetFirstMip();
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = pbm->bm_abscSectors[iSector];
    Room *pro = RoomOfSector(bsc);
    if (pro == NULL) {
      continue;
    }
    bsc.bsc_ulFlags = (bsc.bsc_ulFlags & ~(0xFFUL << BSCB_FORCE)) | ((ULONG)pro->ro_ubForce << BSCB_FORCE);
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (bpo.bpo_ulFlags & BPOF_PORTAL) {
        continue;
      }
      bpo.bpo_colShadow = 0xFFFFFFFFUL;
      bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
      // the world base stands at the origin unturned: its relative planes are the absolute ones
      const DOUBLE dUp = ((const DOUBLE3D &)bpo.bpo_pbplPlane->bpl_pldRelative)(2);
      const RoomSurface rs = dUp > 0.5 ? RS_FLOOR : dUp < -0.5 ? RS_CEILING : RS_WALLS;
      bpo.bpo_abptTextures[0].bpt_toTexture.Copy(pro->ro_atoTextures[rs]);
      if (rs == RS_FLOOR) {
        bpo.bpo_bppProperties.bpp_ubSurfaceType = pro->ro_ubFloorSurface;
      }
    }
  }
}

void CLevel::SetProperty(CEntity *pen, const std::string &strAssignment)
{
  const size_t iEquals = strAssignment.find('=');
  if (iEquals == std::string::npos) {
    Fail("'" + strAssignment + "' is not \"Property\"=value");
  }
  const std::string strName = strAssignment.substr(0, iEquals), strValue = strAssignment.substr(iEquals + 1);
  CEntityProperty *pep = pen->PropertyForName(CTString(strName.c_str()));
  if (pep == NULL || strName.empty()) {
    Fail("class has no property '" + strName + "'");
  }
  void *pvValue = (UBYTE *)pen + pep->ep_slOffset;
  switch (pep->ep_eptType) {
  case CEntityProperty::EPT_ENUM: {
    CEntityPropertyEnumType *pepet = pep->ep_pepetEnumType;
    for (INDEX i = 0; pepet != NULL && i < pepet->epet_ctValues; i++) {
      if (strValue == pepet->epet_aepevValues[i].epev_strName) {
        *(INDEX *)pvValue = pepet->epet_aepevValues[i].epev_iValue;
        return;
      }
    }
    Fail("'" + strValue + "' is no value of property '" + strName + "'");
  }
  case CEntityProperty::EPT_BOOL:
    if (strValue != "0" && strValue != "1") {
      Fail("'" + strValue + "' is not 0 or 1");
    }
    *(INDEX *)pvValue = strValue == "1";
    return;
  case CEntityProperty::EPT_FLOAT:
  case CEntityProperty::EPT_RANGE:
  case CEntityProperty::EPT_ANGLE:
    *(FLOAT *)pvValue = Number(strValue);
    return;
  case CEntityProperty::EPT_COLOR:
  case CEntityProperty::EPT_INDEX:
  case CEntityProperty::EPT_FLAGS:
  case CEntityProperty::EPT_ANIMATION:
  case CEntityProperty::EPT_ILLUMINATIONTYPE:
    *(ULONG *)pvValue = Word32(strValue);
    return;
  case CEntityProperty::EPT_STRING:
  case CEntityProperty::EPT_STRINGTRANS:
  case CEntityProperty::EPT_FILENAMENODEP:
    *(CTString *)pvValue = strValue.c_str();
    return;
  case CEntityProperty::EPT_FILENAME:
    *(CTFileName *)pvValue = CTString(CTFileName::convertFromWin32(strValue.c_str()));
    return;
  case CEntityProperty::EPT_ENTITYPTR:
    for (const auto &label : lv_aLabels) {
      if (strValue.size() > 1 && strValue[0] == '@' && label.first == strValue.substr(1)) {
        *(CEntityPointer *)pvValue = label.second;
        return;
      }
    }
    Fail("'" + strValue + "' names no labelled entity");
  case CEntityProperty::EPT_FLOAT3D:
  case CEntityProperty::EPT_ANGLE3D: {
    std::string strNumbers = strValue;
    for (char &ch : strNumbers) {
      ch = ch == ',' ? ' ' : ch;
    }
    std::vector<bool> abQuoted;
    *(FLOAT3D *)pvValue = Vector3(SplitWords(strNumbers, abQuoted), 0);
    return;
  }
  default:
    Fail("property '" + strName + "' cannot be set from text");
  }
}

void CLevel::SetProperties(CEntity *pen, const Directive &di, size_t iFirst)
{
  try {
    for (size_t i = iFirst; i < di.di_astrWords.size(); i++) {
      SetProperty(pen, di.di_astrWords[i]);
    }
  } catch (LineError &le) {
    le.le_strMessage = std::to_string(di.di_iLine) + "\n" + le.le_strMessage;
    throw;
  }
}

// Properties are set once every entity exists, so that any may point at any other: the world
// base's too, though it started when it was declared, to hold the rooms. Then the entities
// start in the order of the text, and the lights search what they light. A light is asked for
// only once its properties are set: a class may make it from them when first asked.
void CLevel::StartEntities(void)
{
  SetProperties(lv_penBase, *lv_pdiWorld, lv_iFirstWorldProperty);
  for (Placed &pl : lv_aplEntities) {
    SetProperties(pl.pl_pen, *pl.pl_pdi, pl.pl_iFirstProperty);
    if (pl.pl_bLight && pl.pl_pen->GetLightSource() == NULL) {
      Fail(std::to_string(pl.pl_pdi->di_iLine) + "\n" + "class '" + pl.pl_pdi->di_astrWords[1] + "' gives no light source");
    }
  }
  for (Placed &pl : lv_aplEntities) {
    pl.pl_pen->Initialize(_eVoidEvent);
  }
  for (Placed &pl : lv_aplEntities) {
    if (pl.pl_bLight) {
      pl.pl_pen->GetLightSource()->FindShadowLayers(FALSE);
    }
  }
}

}  // namespace

void BuildLevel_t(const CTFileName &fnmSource, const char *strSourceName, CWorld &wo, bool bCSG)
{
  // all lines first: entities and rooms are built once the text is known to be whole
  std::vector<Directive> adi;
  INDEX iLine = 0;
  try {
    CTFileStream strm;
    strm.Open_t(fnmSource);
    while (!strm.AtEOF()) {
      // one character more than a line may hold shows a line that is too long, which the
      // stream would hand out in pieces
      char strLine[MAX_LINE + 2];
      strm.GetLine_t(strLine, MAX_LINE + 1);
      strLine[MAX_LINE + 1] = 0;
      iLine++;
      if (strlen(strLine) > MAX_LINE) {
        Fail("the line is longer than " + std::to_string(MAX_LINE) + " characters");
      }
      Directive di;
      di.di_iLine = iLine;
      di.di_astrWords = SplitWords(strLine, di.di_abQuoted);
      if (!di.di_astrWords.empty()) {
        adi.push_back(di);
      }
    }
  } catch (char *strError) {
    ThrowF_t("%s: %s", strSourceName, strError);
  } catch (LineError &le) {
    ThrowF_t("%s(%d): %s", strSourceName, iLine, le.le_strMessage.c_str());
  }
  CLevel lv(wo);
  const Directive *pdi = NULL;
  try {
    for (const Directive &di : adi) {
      pdi = &di;
      const std::string &strVerb = di.di_astrWords[0];
      if (strVerb == "world") {
        lv.World(di);
      } else if (strVerb == "room") {
        lv.AddRoom(di);
      } else if (strVerb == "portal") {
        lv.Portal(di);
      } else if (strVerb == "entity" || strVerb == "light") {
        lv.Entity(di, strVerb == "light");
      } else if (strVerb == "brush") {
        lv.Brush(di);
      } else {
        Fail("unknown directive '" + strVerb + "'");
      }
    }
    pdi = NULL;
    if (lv.lv_penBase == NULL) {
      Fail("the level declares no world");
    }
    lv.CheckSharedFaces(bCSG);
    if (bCSG) {
      lv.BuildRoomsByCSG();
    } else {
      lv.BuildRooms();
    }
    lv.DressRooms();
    // the entities find their sectors, and the lights the polygons they reach, by the boxes
    wo.wo_baBrushes->CalculateBoundingBoxes();
    wo.wo_baBrushes->LinkPortalsAndSectors();
    lv.StartEntities();
  } catch (LineError &le) {
    // errors of the later passes carry their line ahead of the message
    std::string strMessage = le.le_strMessage;
    INDEX iErrorLine = pdi != NULL ? pdi->di_iLine : iLine;
    const size_t iBreak = strMessage.find('\n');
    if (pdi == NULL && iBreak != std::string::npos) {
      iErrorLine = atoi(strMessage.substr(0, iBreak).c_str());
      strMessage = strMessage.substr(iBreak + 1);
    }
    ThrowF_t("%s(%d): %s", strSourceName, iErrorLine, strMessage.c_str());
  }
  wo.wo_baBrushes->CalculateBoundingBoxes();
  wo.wo_baBrushes->LinkPortalsAndSectors();
}

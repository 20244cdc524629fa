704
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Base/FileName.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

%{
#define NAVIGATION_TARGETS 6

// What a navigation marker is when asked: rock, light, its centres a metre up.
static const EntityInfo _eiNavigationMarker = {EIBT_ROCK, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0)};

// The targets, by number.
static CEntityPointer CNavigationMarker::*const _apenTargets[NAVIGATION_TARGETS] = {
  &CNavigationMarker::m_penTarget0, &CNavigationMarker::m_penTarget1, &CNavigationMarker::m_penTarget2,
  &CNavigationMarker::m_penTarget3, &CNavigationMarker::m_penTarget4, &CNavigationMarker::m_penTarget5,
};
%}

// A node of the graph along which enemies find their way, linked to up to six others. Every link
// is made two-way when the markers start, so that a designer draws each connection once; after
// that the marker only answers the path finding: its links, in order from Target 0 up to the
// first empty one, and its search node.
class CNavigationMarker : CEntity {
name "NavigationMarker";
thumbnail "Thumbnails\\NavigationMarker.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "Marker",                       // 0x2C001
  2 RANGE m_fMarkerRange "Marker Range" 'M' = 1.0f,                 // 0x2C002
  100 CEntityPointer m_penTarget0 "Target 0" 'T' COLOR(0x00007FFF), // 0x2C064
  101 CEntityPointer m_penTarget1 "Target 1" COLOR(0x00007FFF),     // 0x2C065
  102 CEntityPointer m_penTarget2 "Target 2" COLOR(0x00007FFF),     // 0x2C066
  103 CEntityPointer m_penTarget3 "Target 3" COLOR(0x00007FFF),     // 0x2C067
  104 CEntityPointer m_penTarget4 "Target 4" COLOR(0x00007FFF),     // 0x2C068
  105 CEntityPointer m_penTarget5 "Target 5" COLOR(0x00007FFF),     // 0x2C069
  {
    // the path finding's node of this marker, made on demand and deleted after each search; not saved
    class CPathNode *m_ppnNode;
  }

components:
  1 model   MODEL_NAVIGATIONMARKER   "Models\\Editor\\NavigationMarker.mdl",
  2 texture TEXTURE_NAVIGATIONMARKER "Models\\Editor\\NavigationMarker.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CNavigationMarker(void)
  {
    m_ppnNode = NULL;
  }

  const CTString &GetDescription(void) const
  {
    return m_strName;
  }

  CEntity *GetTarget(void) const
  {
    return m_penTarget0;
  }

  BOOL IsMarker(void) const
  {
    return TRUE;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target 0";
    return TRUE;
  }

  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\NavigationMarker.ecl"));
    strTargetProperty = "Target 0";
    return TRUE;
  }

  void *GetEntityInfo(void)
  {
    return const_cast<EntityInfo *>(&_eiNavigationMarker);
  }

  // The address of Target i, for i from 0 to 5.
  CEntityPointer *TargetPointer(INDEX i)
  {
    return &MemberOf(this, _apenTargets[i]);
  }

  // The entity in Target i, for i from 0 to 5; NULL when empty.
  CEntity *Target(INDEX i)
  {
    return *TargetPointer(i);
  }

  // Target i as a navigation marker; NULL when empty, outside 0 .. 5, or of another class (which
  // a world file may name there).
  CNavigationMarker *GetLink(INDEX i)
  {
    if (i < 0 || i >= NAVIGATION_TARGETS) {
      return NULL;
    }
    CEntity *pen = Target(i);
    return IsOfClass(pen, "NavigationMarker") ? (CNavigationMarker *)pen : NULL;
  }

  // This marker in the first empty target of the other, unless it is there already or all six
  // are taken.
  void LinkBack(CNavigationMarker &nmOther)
  {
    for (INDEX i = 0; i < NAVIGATION_TARGETS; i++) {
      if (nmOther.Target(i) == this) {
        return;
      }
    }
    for (INDEX i = 0; i < NAVIGATION_TARGETS; i++) {
      if (nmOther.Target(i) == NULL) {
        *nmOther.TargetPointer(i) = this;
        return;
      }
    }
  }

  // The node the path finding searches with; made on the first call after a search.
  CPathNode *GetPathNode(void)
  {
    if (m_ppnNode == NULL) {
      m_ppnNode = new CPathNode(this);
    }
    return m_ppnNode;
  }

  void Read_t(CTStream *istr)
  {
    CEntity::Read_t(istr);
    m_ppnNode = NULL;
  }

procedures:
  Main() {
    // 1. and 2.
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    en_pmoModelObject->StretchModel(FLOAT3D(0.25f, 0.25f, 0.25f));
    SetModel(MODEL_NAVIGATIONMARKER);
    ModelChangeNotify();
    SetModelMainTexture(TEXTURE_NAVIGATIONMARKER);
    // 3. only markers of this class are linked, and each link both ways
    for (INDEX i = 0; i < NAVIGATION_TARGETS; i++) {
      CEntityPointer &penTarget = *TargetPointer(i);
      if (penTarget == NULL) {
        continue;
      }
      if (!IsOfClass(penTarget, "NavigationMarker")) {
        penTarget = NULL;
        continue;
      }
      LinkBack((CNavigationMarker &)*penTarget);
    }
    return;
  }
};

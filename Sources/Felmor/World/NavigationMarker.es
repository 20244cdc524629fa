704
%{
#include <Engine/Entities/Entity.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
%}

uses "Felmor/World/Global";

// A node of the graph along which enemies find their way, linked to up to six others. So far what
// the path finding needs of it: its links and its search node.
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
    class CPathNode *m_ppnNode = NULL;
  }

components:

functions:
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
    return;
  }
};

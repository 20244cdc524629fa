/*
 * Creates the one network profiling form and records network events in the net graph, whose array
 * is remade when the length setting changes.
 */
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>

CNetworkProfile::CNetworkProfile(void) : CProfileForm("Network", "ticks", 9, 7)
{
}

CNetworkProfile npNetworkProfile;
CProfileForm *const _pfNetworkProfile = &npNetworkProfile;

void CNetworkLibrary::AddNetGraphValue(NetGraphEntryType nget, FLOAT fLatency)
{
  net_iGraphBuffer = Clamp(net_iGraphBuffer, INDEX(20), INDEX(1000));
  // a new length starts a new history
  if (nl_angeGraph.Count() != net_iGraphBuffer) {
    nl_angeGraph.Clear();
    nl_angeGraph.New(net_iGraphBuffer);
    for (INDEX i = 0; i < net_iGraphBuffer; i++) {
      nl_angeGraph[i].Clear();
    }
  }
  // Goes from the oldest entry down, so that each is copied before it is overwritten; the last one
  // drops out.
  for (INDEX i = net_iGraphBuffer - 1; i > 0; i--) {
    nl_angeGraph[i] = nl_angeGraph[i - 1];
  }
  nl_angeGraph[0].nge_ngetType = nget;
  nl_angeGraph[0].nge_fLatency = fLatency;
}

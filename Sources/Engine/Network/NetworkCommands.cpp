// The network library's console commands: reports on the session and the resources, and the
// server's hand on its clients. Names and addresses come from outside: they reach the console
// only as "%s" arguments.

#include <Engine/Network/NetworkCommands.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/World/World.h>

#include <cstring>

// The commands in the order the network library declares them.
CShellDeclarations _sdsNetworkCommands;

// The world the console reports on, or NULL while no game runs.
static CWorld *CurrentWorld(void)
{
  // The shell is tested too, so that a report can be asked for before there is one.
  return _pShell != NULL ? _pShell->sh_pwoCurrentWorld : NULL;
}

static BOOL IsServing(void)
{
  return _pNetwork != NULL && _pNetwork->nl_bServing;
}

// ---- reports ----

static void PrintServerInfo(CServer &srv)
{
  CPrintF("  last processed tick: %g\n", (double)srv.srv_tmTickTime);
  CPrintF("  last processed sequence: %d\n", srv.srv_iSequence);
  CPrintF("  players:\n");
  for (INDEX iPlayer = 0; iPlayer < srv.srv_aPlayerBuffers.Count(); iPlayer++) {
    CPlayerBuffer &plb = srv.srv_aPlayerBuffers[iPlayer];
    // Unused slots are passed over without renumbering, so the first number of a line is the real
    // slot and the list may have gaps.
    if (!plb.pbf_bActive) {
      continue;
    }
    CPrintF("    %2d(%2d):'%s'@client%2d: (%dact)\n", iPlayer, plb.pbf_iPlayer,
            (const char *)plb.pbf_pcCharacter.GetNameForConsole(), plb.pbf_iClient, plb.pbf_abActions.GetCount());
  }
  CPrintF("  clients:\n");
  for (INDEX iSocket = 0; iSocket < srv.srv_aSockets.Count(); iSocket++) {
    CSessionSocket &sso = srv.srv_aSockets[iSocket];
    if (!sso.sso_bInUse) {
      continue;
    }
    CPrintF("  %2d:'%s'\n", iSocket, (const char *)_cmiComm.Server_GetClientName(iSocket));
    // Whole kilobytes, rounded down: 1535 bytes show as 1k.
    CPrintF("    buffer: %dblk=%dk\n", sso.sso_nsPending.GetUsedBlocks(), sso.sso_nsPending.GetUsedMemory() / 1024);
    CPrintF("    state:");
    // Tested before the stream flag, so a client that is leaving shows as disconnecting even while
    // its stream is still on.
    if (sso.sso_iLeaveState > 0) {
      CPrintF("    disconnecting");
    } else if (sso.sso_bStreamOn) {
      CPrintF("    connected");
    } else {
      CPrintF("    connecting");
    }
    CPrintF("\n");
  }
}

static void PrintSessionStateInfo(CSessionState &ses)
{
  CPrintF("Session state:\n");
  CPrintF("  buffer: (%dblk)%dk\n", ses.sst_nsGameStream.GetUsedBlocks(), ses.sst_nsGameStream.GetUsedMemory() / 1024);
  CPrintF("  last processed tick: %g\n", (double)ses.sst_tmLastProcessedTick);
  CPrintF("  last processed sequence: %d\n", ses.sst_iLastProcessedSequence);
  CPrintF("  level change: %d\n", ses.sst_iLevel);
  for (INDEX iPlayer = 0; iPlayer < ses.sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &plt = ses.sst_aptTargets[iPlayer];
    if (!plt.pt_bActive) {
      continue;
    }
    // An active player may have no entity yet; it is listed with the ID -1.
    const INDEX iID = plt.pt_penPlayerEntity != NULL ? INDEX(plt.pt_penPlayerEntity->en_ulID) : -1;
    CPrintF("  player %2d (ID:%d): (%dact)\n", iPlayer, iID, plt.pt_abPrediction.GetCount());
  }
}

// The requests the next MainLoop acts on.
BOOL _bStartDemoRecordingNextTime = FALSE;
BOOL _bStopDemoRecordingNextTime = FALSE;

static void StartDemoRecording(void)
{
  // The command only leaves a request. MainLoop opens the file at its next frame, under the
  // network lock, and reports a failure there.
  _bStartDemoRecordingNextTime = TRUE;
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, StartDemoRecording, (void));

static void StopDemoRecording(void)
{
  // With no recording running, MainLoop clears the request and does nothing else.
  _bStopDemoRecordingNextTime = TRUE;
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, StopDemoRecording, (void));

void NetworkInfo(void)
{
  CPrintF("*Network library information:\n");
  CPrintF("Entities existing: %d\n", _ctEntities);
  CPrintF("Predictor entities existing: %d\n", _ctPredictorEntities);
  CPrintF("Server:\n");
  CServer &srv = *_pNetwork->nl_psrvServer;
  // Asks the server object itself, not nl_bServing as the kick commands do. The session state is
  // printed in either case.
  if (srv.srv_bRunning) {
    PrintServerInfo(srv);
  } else {
    CPrintF("  not a server\n");
  }
  PrintSessionStateInfo(*_pNetwork->nl_psesState);
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, NetworkInfo, (void));

// Memory of a count of things, as the stock report lists it.
struct StockLine {
  INDEX sl_ct = 0;
  SQUAD sl_slBytes = 0;
  // Counts one thing of the given size. Use it for things met one by one; StockUse sets both
  // fields at once from a stock's own totals.
  void Add(SQUAD slBytes) { sl_ct++; sl_slBytes += slBytes; }
};

// A factor to multiply by, not a divisor: 3145728 bytes times MB give 3.0.
static const double MB = 1.0 / (1024.0 * 1024.0);

// The cached shadow maps, reported when there are any; their count and memory go on the
// shadow map line of the stock report.
static void ShadowMapReport(StockLine &slShadows)
{
  // The graphics library may be absent. Returning here leaves slShadows at zero, so the stock
  // report still has a line to print.
  if (_pGfx == NULL || _pGfx->gl_lhCachedShadows.IsEmpty()) {
    return;
  }
  INDEX ctCached = 0, ctDynamic = 0, ctFlat = 0;
  SQUAD slTotal = 0, slStatic = 0, slDynamic = 0, slUpload = 0, slFlatSaved = 0;
  double dSlack = 0.0;
  // Lower bounds, largest first; a map belongs to the first one it exceeds. The test is strict, so
  // a map of exactly 65536 bytes counts as 64-32K, not 128-64K. The order must match astrClass
  // below.
  const SLONG aslClassAbove[5] = {131072, 65536, 32768, 16384, 0};
  INDEX actClass[5] = {0, 0, 0, 0, 0};
  SQUAD aslClass[5] = {0, 0, 0, 0, 0};

  FOREACHINLIST(CShadowMap, sm_lnInGfx, _pGfx->gl_lhCachedShadows, itsm) {
    SLONG slMapStatic = 0, slMapDynamic = 0, slMapUpload = 0;
    FLOAT fSlack = 0.0f;
    // The call fills in the three sizes and the slack share, and its result tells whether the map
    // is flat.
    const BOOL bFlat = itsm->GetUsedMemory(slMapStatic, slMapDynamic, slMapUpload, fSlack);
    // a flat map keeps one colour in place of its chain
    const SQUAD slMap = SQUAD(bFlat ? 4 : slMapStatic) + slMapDynamic + slMapUpload + SQUAD(sizeof(CShadowMap));
    // Done before flat maps leave the loop, so the shadow map line of the stock report covers them
    // too.
    slShadows.Add(slMap);
    slTotal += slMap;
    // The slack share is weighted by the map's size. A map of 1000 bytes with 0.1 slack and one of
    // 3000 with 0.5 add up to 1600 of 4000 bytes, which prints as 40%.
    dSlack += double(slMap) * fSlack;
    slUpload += slMapUpload;
    if (slMapDynamic > 0) {
      ctDynamic++;
      slDynamic += slMapDynamic;
    }
    // A flat map's static size is memory it does without, so it goes to the saved sum and skips
    // the static sum and the size classes. Its dynamic and upload parts are already counted above.
    if (bFlat) {
      ctFlat++;
      slFlatSaved += slMapStatic;
      continue;
    }
    slStatic += slMapStatic;
    // A map that holds nothing beyond its own object is not counted as cached.
    if (slMapStatic + slMapDynamic + slMapUpload > 0) {
      ctCached++;
    }
    for (INDEX iClass = 0; iClass < 5; iClass++) {
      if (slMapStatic > aslClassAbove[iClass]) {
        actClass[iClass]++;
        aslClass[iClass] += slMapStatic;
        // Stopping at the first bound exceeded keeps a map in one class; without it a large map
        // would be counted in the smaller ones too.
        break;
      }
    }
  }
  // The slack percentage below divides by this total.
  if (slTotal <= 0) {
    return;
  }
  CPrintF("\nCached shadowmaps:\n");
  CPrintF("    Total: %d in %d KB with %d%% (%d KB) of slack space\n", ctCached, INDEX(slTotal / 1024),
          INDEX(dSlack * 100.0 / double(slTotal)), INDEX(dSlack / 1024.0));
  CPrintF("   Static: %d KB\n", INDEX(slStatic / 1024));
  CPrintF("   Upload: %d KB\n", INDEX(slUpload / 1024));
  CPrintF("  Dynamic: %d in %d KB\n", ctDynamic, INDEX(slDynamic / 1024));
  // Flat maps are not among the cached ones, so this is a ratio of two separate groups: 3 flats
  // beside 6 cached maps give 50%. With nothing cached the divisor becomes 1.
  CPrintF("    Flats: %d (%d%%) with %d KB saved\n", ctFlat, ctFlat * 100 / (ctCached > 0 ? ctCached : 1),
          INDEX(slFlatSaved / 1024));
  CPrintF("of size:\n");
  const char *astrClass[5] = {"    >128K: %4d in %d KB\n", "  128-64K: %4d in %d KB\n", "   64-32K: %4d in %d KB\n",
                              "   32-16K: %4d in %d KB\n", "    <=16K: %4d in %d KB\n"};
  for (INDEX iClass = 0; iClass < 5; iClass++) {
    CPrintF(astrClass[iClass], actClass[iClass], INDEX(aslClass[iClass] / 1024));
  }
}

// Works for a stock type that offers GetTotalCount and CalculateUsedMemory, so the stocks need no
// common base for it.
template<class StockType>
static StockLine StockUse(StockType *pStock)
{
  StockLine sl;
  sl.sl_ct = pStock->GetTotalCount();
  sl.sl_slBytes = pStock->CalculateUsedMemory();
  return sl;
}

// The brushes of a world, counted element by element.
struct BrushUse {
  StockLine bu_slSectors, bu_slPlanes, bu_slEdges, bu_slPolygons, bu_slVertices, bu_slLayers;
};

// Walks from brushes through mips and sectors down to polygons and their shadow layers, adding to
// bu without resetting it. Sectors and polygons report their own memory, while planes, edges and
// vertices have a fixed size each.
static void CountBrushes(CWorld &wo, BrushUse &bu)
{
  // A world may have no brush archive; its brush lines then stay at zero.
  if (wo.wo_baBrushes == NULL) {
    return;
  }
  CDynamicArray<CBrush3D> &abr = wo.wo_baBrushes->ba_abrBrushes;
  for (INDEX iBrush = 0; iBrush < abr.Count(); iBrush++) {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, abr[iBrush].br_lhBrushMips, itbm) {
      for (INDEX iSector = 0; iSector < itbm->bm_abscSectors.Count(); iSector++) {
        CBrushSector &bsc = itbm->bm_abscSectors[iSector];
        bu.bu_slSectors.Add(bsc.GetUsedMemory());
        for (INDEX i = 0; i < bsc.bsc_abplPlanes.Count(); i++) bu.bu_slPlanes.Add(sizeof(CBrushPlane));
        for (INDEX i = 0; i < bsc.bsc_abedEdges.Count(); i++) bu.bu_slEdges.Add(sizeof(CBrushEdge));
        for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) bu.bu_slVertices.Add(sizeof(CBrushVertex));
        for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
          CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
          bu.bu_slPolygons.Add(bpo.GetUsedMemory());
          FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbsl) {
            // The mask size is in bits and is rounded up to whole bytes: 9 bits take (9 + 7) / 8 =
            // 2. A layer without a mask costs just its own object.
            const SQUAD slMask = itbsl->bsl_pubLayer != NULL ? (itbsl->bsl_slSizeInBits + 7) / 8 : 0;
            bu.bu_slLayers.Add(SQUAD(sizeof(CBrushShadowLayer)) + slMask);
          }
        }
      }
    }
  }
}

void StockInfo(void)
{
  StockLine slShadows;
  // Comes first because it prints its own section, which would otherwise land in the middle of the
  // stock lines.
  ShadowMapReport(slShadows);

  StockLine slEntities;
  BrushUse bu;
  SQUAD slGrid = 0;
  CWorld *pwo = CurrentWorld();
  // With no game running, the entities, brushes and collision grid stay at zero and the stocks are
  // still reported.
  if (pwo != NULL) {
    for (INDEX iEntity = 0; iEntity < pwo->wo_cenEntities.Count(); iEntity++) {
      slEntities.Add(pwo->wo_cenEntities[iEntity].GetUsedMemory());
    }
    CountBrushes(*pwo, bu);
    slGrid = GetCollisionGridMemory(pwo->wo_pcgCollisionGrid);
  }
  const StockLine slTextures = StockUse(_pTextureStock);
  const StockLine slSounds = StockUse(_pSoundStock);
  const StockLine slModels = StockUse(_pModelStock);
  const StockLine slMeshes = StockUse(_pMeshStock);
  const StockLine slSkeletons = StockUse(_pSkeletonStock);
  const StockLine slAnimSets = StockUse(_pAnimSetStock);
  const StockLine slShaders = StockUse(_pShaderStock);

  // The total starts with the grid because the grid is printed by a plain CPrintF, which adds
  // nothing.
  SQUAD slTotal = slGrid;
  // Prints a line and adds its bytes to the total in one go, so the total holds just what was
  // listed. A new resource belongs in a Line call, or its memory must be added by hand.
  auto Line = [&slTotal](const char *strFormat, const StockLine &sl) {
    CPrintF(strFormat, sl.sl_ct, sl.sl_slBytes * MB);
    slTotal += sl.sl_slBytes;
  };
  CPrintF("\nStock information:\n");
  Line("     Textures: %5d (%5.2f MB)\n", slTextures);
  Line("   ShadowMaps: %5d (%5.2f MB)\n", slShadows);
  Line("     Entities: %5d (%5.2f MB)\n", slEntities);
  Line("       Sounds: %5d (%5.2f MB)\n", slSounds);
  CPrintF("\n");
  Line("      Sectors: %5d (%5.2f MB)\n", bu.bu_slSectors);
  Line("       Planes: %5d (%5.2f MB)\n", bu.bu_slPlanes);
  Line("        Edges: %5d (%5.2f MB)\n", bu.bu_slEdges);
  Line("     Polygons: %5d (%5.2f MB)\n", bu.bu_slPolygons);
  Line("     Vertices: %5d (%5.2f MB)\n", bu.bu_slVertices);
  Line(" ShadowLayers: %5d (%5.2f MB)\n", bu.bu_slLayers);
  CPrintF("\n");
  Line("       Models: %5d (%5.2f MB)\n", slModels);
  Line("       Meshes: %5d (%5.2f MB)\n", slMeshes);
  Line("    Skeletons: %5d (%5.2f MB)\n", slSkeletons);
  Line("     AnimSets: %5d (%5.2f MB)\n", slAnimSets);
  Line("      Shaders: %5d (%5.2f MB)\n", slShaders);
  CPrintF("\n");
  CPrintF("CollisionGrid: %.2f MB\n", slGrid * MB);
  CPrintF("--------------\n");
  CPrintF("        Total: %.2f MB\n", slTotal * MB);
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, StockInfo, (void));

// The heading goes first, so that each stock's list in the shared file can be told from the one
// before. Errors are thrown on to the caller.
template<class StockType>
static void DumpStock_t(CTStream &strm, const char *strHeading, StockType *pStock)
{
  strm.PutLine_t(strHeading);
  pStock->DumpMemoryUsage_t(strm);
}

void StockDump(void)
{
  // The stream calls throw their error text. It ends up on the console, and a failure part of the
  // way leaves out the stocks that follow.
  try {
    const CTFileName fnmDump = CTString(CTFileName::convertFromWin32("Temp\\StockDump.txt"));
    CTFileStream strm;
    strm.Create_t(fnmDump);
    DumpStock_t(strm, "Animations:", _pAnimStock);
    DumpStock_t(strm, "Textures:", _pTextureStock);
    DumpStock_t(strm, "Models:", _pModelStock);
    DumpStock_t(strm, "Sounds:", _pSoundStock);
    DumpStock_t(strm, "Classes:", _pEntityClassStock);
    CPrintF("Dumped to '%s'\n", (const char *)fnmDump);
  } catch (char *strError) {
    CPrintF("Error: %s\n", strError);
  }
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, StockDump, (void));
// the renderer's two commands are the network library's to declare
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, RendererInfo, (void));
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, ClearRenderer, (void));

// Called also by the graphics library whenever its device caches are dropped.
void CacheShadows(void)
{
  // Muted before the recaching starts, and also when there is no world to recache.
  _pSound->Mute();
  CWorld *pwo = CurrentWorld();
  if (pwo != NULL) {
    pwo->wo_baBrushes->CacheAllShadowmaps();
    CPrintF(TRANS("All shadows recached"));
    // Finishes the line begun above. With shd_bCacheAll off, the user is told that the shadows
    // will not stay cached.
    if (shd_bCacheAll) {
      CPrintF(".\n");
    } else {
      CPrintF(TRANS(", but not for long.\n(precache all shadows function is disabled)\n"));
    }
  }
  // Set even without a world, since the graphics library calls this after dropping its caches.
  _bNeedPretouch = TRUE;
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, CacheShadows, (void));

// ---- the server's hand on its clients ----

void KickClient(INDEX iClient, const CTString &strReason)
{
  if (!IsServing()) {
    CPrintF(TRANS("Only server can kick people!\n"));
    return;
  }
  // slot 0 is this machine's own client
  if (iClient < 0) {
    // A negative number is treated as slot 0, so it ends in the refusal for the local client and
    // never indexes the socket array.
    iClient = 0;
  }
  CServer &srv = *_pNetwork->nl_psrvServer;
  // The range is tested first, so the array is not read with a number of SERVER_CLIENTS or more.
  if (iClient >= SERVER_CLIENTS || !srv.srv_aSockets[iClient].IsActive()) {
    CPrintF(TranslateConst("Client not connected!\n", 0));
    return;
  }
  // Comes after the connection test, so an unused slot 0 is reported as not connected.
  if (iClient == 0) {
    CPrintF(TranslateConst("Can't kick local client!\n", 0));
    return;
  }
  // the reason may come from another machine, through remote administration
  const CTString strShown = RemoteText(strReason);
  CPrintF(TRANS("Kicking %d with explanation '%s'...\n"), iClient, (const char *)strShown);
  // Clients see the cleaned reason behind "Admin: ", the same text that the console line above has
  // shown.
  srv.SendDisconnectMessage(iClient, "Admin: " + strShown, FALSE);
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, KickClient, (INDEX, CTString));

void KickByName(const CTString &strName, const CTString &strReason)
{
  // KickClient makes the same test, but without this one a machine that does not serve would get
  // no answer when no name matches.
  if (!IsServing()) {
    CPrintF(TRANS("Only server can kick people!\n"));
    return;
  }
  CServer &srv = *_pNetwork->nl_psrvServer;
  for (INDEX iPlayer = 0; iPlayer < srv.srv_aPlayerBuffers.Count(); iPlayer++) {
    CPlayerBuffer &plb = srv.srv_aPlayerBuffers[iPlayer];
    // The name is compared without its decorations, and strName is a mask, so one command may kick
    // several clients. KickClient runs once per matching player; a match on this machine's own
    // client is refused there.
    if (plb.pbf_bActive && plb.pbf_pcCharacter.GetNameForPrinting().Undecorated().Matches(strName)) {
      KickClient(plb.pbf_iClient, strReason);
    }
  }
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, KickByName, (CTString, CTString));

void ListPlayers(void)
{
  CPrintF("player list:\n");
  CServer *psrv = _pNetwork->nl_psrvServer;
  if (!psrv->srv_bRunning) {
    CPrintF("  <not a server>\n");
    return;
  }
  CPrintF("  client# name\n");
  CPrintF("  ----------------------\n");
  for (INDEX iPlayer = 0; iPlayer < psrv->srv_aPlayerBuffers.Count(); iPlayer++) {
    CPlayerBuffer &plb = psrv->srv_aPlayerBuffers[iPlayer];
    if (plb.pbf_bActive) {
      // This is the number KickClient takes. Players who share a client show the same one and
      // would leave together.
      CPrintF("     %-2d   %s\n", plb.pbf_iClient, (const char *)plb.pbf_pcCharacter.GetNameForConsole());
    }
  }
  CPrintF("  ----------------------\n");
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, ListPlayers, (void));

// The server's answer arrives as lines of its console output.
void Admin(const CTString &strCommand)
{
  CNetworkMessage nm(MSG_REQ_REMOTEADMIN);
  // The password goes before the command, and the receiver has to read them in this order.
  nm << net_strAdminPassword << strCommand;
  _pNetwork->SendToServerReliable(nm);
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, Admin, (CTString));

// ---- ban lists ----

void AddIPMask(const CTString &strIP)
{
  // The "\n" ends the mask; MatchesBanMask splits the list on it. Without it the next mask added
  // would run on into this one. A mask added twice is stored twice.
  ser_strIPMask += strIP + "\n";
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, AddIPMask, (CTString));

void RemIPMask(const CTString &strIP)
{
  // The line end goes with the text. Left behind, it would form an empty line, which is a mask of
  // its own.
  ser_strIPMask = RemoveSubstring(ser_strIPMask, strIP + "\n");
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, RemIPMask, (CTString));

void AddNameMask(const CTString &strName)
{
  // Name masks are kept like address masks, one to a line. Adding an empty name stores an empty
  // line, which matches an empty name.
  ser_strNameMask += strName + "\n";
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, AddNameMask, (CTString));

void RemNameMask(const CTString &strName)
{
  // Give the mask as it was added: its text is looked for in the list, and it is not matched
  // against the entries as a pattern.
  ser_strNameMask = RemoveSubstring(ser_strNameMask, strName + "\n");
}
SHELL_FUNCTION(_sdsNetworkCommands, "user ", void, RemNameMask, (CTString));

// Lines are tried in order; an empty line is a mask that matches only an empty string. Every
// string is decided, however long: a name padded past the usual match's bound would pass a ban.
// The strings come from one message, so the match costs at most its size times the mask's.
BOOL MatchesBanMask(const CTString &strString, const CTString &strMask)
{
  CTString strRest = strMask;
  // Every round removes at least one character, so the loop ends. With the mask "ab\ncd\n", the
  // first round tries "ab" and keeps the last 6 - 2 - 1 = 3 characters, "cd\n"; the second tries
  // "cd" and keeps 3 - 2 - 1 = 0. An empty mask list bans no one.
  while (strRest != "") {
    CTString strLine = strRest;
    strLine.OnlyFirstLine();
    // the line and the "\n" after it; a last line without one empties the rest
    strRest.TrimLeft(INDEX(strlen(strRest)) - INDEX(strlen(strLine)) - 1);
    // The first matching line decides, so the order of the lines affects the cost but not the
    // answer.
    if (strString.MatchesUnbounded(strLine)) {
      return TRUE;
    }
  }
  return FALSE;
}

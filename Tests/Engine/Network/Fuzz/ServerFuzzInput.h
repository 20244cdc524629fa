#pragma once
// The inputs of the server's fuzz target: the first byte chooses what the rest is, and the seed
// state against which differences are undone.

#include "../DiffTestSupport.h"

#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/PlayerAction.h>

enum ServerFuzzMode {
  SFM_UNDIFF = 0,   // a difference, undone against the seed state
  SFM_DIFF = 1,     // a 16-bit split point, then two states diffed and undiffed again
  SFM_MESSAGES = 2, // messages to a running server, each: sender byte, 16-bit size, content
};

// Messages of the input go to the server from slot 0 (this machine) when the sender byte is
// odd, else from the remote client in slot 1.
const INDEX SERVER_FUZZ_REMOTE = 1;

inline void AppendMessage(difftest::Bytes &aub, UBYTE ubSender, const CNetworkMessage &nm)
{
  aub.push_back(ubSender);
  aub.push_back(UBYTE(nm.nm_slUsed));
  aub.push_back(UBYTE(nm.nm_slUsed >> 8));
  aub.insert(aub.end(), nm.nm_pBuffer, nm.nm_pBuffer + nm.nm_slUsed);
}

// What a scripted client says, from the connect request to leaving.
inline difftest::Bytes ServerFuzzSeedMessages(void)
{
  difftest::Bytes aub;
  CNetworkMessage nmConnect(MSG_REQ_CONNECTREMOTESESSIONSTATE);
  nmConnect << ULONG(0x56544147) << INDEX(10000) << INDEX(10) << CTString("") << CTString("") << INDEX(2);
  nmConnect << INDEX(2) << INDEX(4000) << INDEX(1000);
  AppendMessage(aub, 0, nmConnect);
  AppendMessage(aub, 0, CNetworkMessage(MSG_REQ_STATEDELTA));
  AppendMessage(aub, 0, CNetworkMessage(MSG_REQ_FILELIST));
  CNetworkMessage nmCRC(MSG_INF_FILECRC);
  nmCRC << ULONG(0) << INDEX(0);
  AppendMessage(aub, 0, nmCRC);
  CPlayerCharacter pc("Seed");
  CNetworkMessage nmPlayer(MSG_REQ_CONNECTPLAYER);
  nmPlayer << pc;
  AppendMessage(aub, 0, nmPlayer);
  CNetworkMessage nmCharacter(MSG_REQ_NEWCHARACTER);
  nmCharacter << INDEX(0) << pc;
  AppendMessage(aub, 0, nmCharacter);
  CNetworkMessage nmAction(MSG_ACTION);
  INDEX iPresent = 1, iSlot = 0, iPing = 50, iResends = 1;
  nmAction.WriteBits(&iPresent, 1);
  nmAction.WriteBits(&iSlot, 4);
  nmAction.WriteBits(&iPing, 10);
  CPlayerAction pa;
  pa.pa_llTimeStamp = 100;
  nmAction << pa;
  nmAction.WriteBits(&iResends, 2);
  pa.pa_llTimeStamp = 50;
  nmAction << pa;
  AppendMessage(aub, 0, nmAction);
  CNetworkMessage nmPause(MSG_REQ_SETPAUSE);
  nmPause << INDEX(1);
  AppendMessage(aub, 1, nmPause);
  CNetworkMessage nmSync(MSG_INF_SYNCSTATE);
  nmSync << FLOAT(0.05f) << INDEX(0) << ULONG(0x1234) << INDEX(0);
  AppendMessage(aub, 0, nmSync);
  CNetworkMessage nmResend(MSG_REQUESTGAMESTREAMRESEND);
  nmResend << INDEX(0) << INDEX(2);
  AppendMessage(aub, 0, nmResend);
  CNetworkMessage nmChat(MSG_REQ_CHATLINE);
  nmChat << ULONG(1) << ULONG(0xFFFFFFFF) << CTString("hello");
  AppendMessage(aub, 0, nmChat);
  CNetworkMessage nmLimits(MSG_INF_CLIENTLIMITS);
  nmLimits << INDEX(5) << INDEX(8000) << INDEX(2000);
  AppendMessage(aub, 0, nmLimits);
  CNetworkMessage nmAdmin(MSG_REQ_REMOTEADMIN);
  nmAdmin << CTString("pass") << CTString("Echo(\"x\")");
  AppendMessage(aub, 0, nmAdmin);
  AppendMessage(aub, 0, CNetworkMessage(MSG_INF_HEARTBEAT));
  AppendMessage(aub, 0, CNetworkMessage(MSG_INF_CLIENTLEAVES));
  return aub;
}

// A small state as the session writes it: a head, entity blocks, a tail.
inline difftest::Bytes ServerFuzzSeedState(void)
{
  using namespace difftest;
  return State("SESSION", {{1, {1, 2, 3}}, {2, {4, 5}}, {3, {}}, {8, {9, 9, 9, 9}}}, "END");
}

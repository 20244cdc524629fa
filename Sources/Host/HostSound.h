#pragma once
// The host's one sound, driven from the shell: ZV_PlaySound, ZV_StopSound and ZV_Set3DSound on a
// sound object that no entity owns (its source is the origin), heard by one listener that the
// zv_fListener settings place and the host registers every frame. A game in a window opens the
// sound device at its start.

void HostSound_Declare(void);   // the shell symbols; the sound object comes to be
void HostSound_Open(void);      // the device as the settings say, unless a setting already opened or closed it
void HostSound_Frame(void);     // the listener for this frame's sound update
void HostSound_End(void);       // the sound object goes, before the engine ends

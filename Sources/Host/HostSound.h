#pragma once
// The host's one sound, driven from the shell: ZV_PlaySound, ZV_StopSound and ZV_Set3DSound on a
// sound object that no entity owns (its source is the origin), heard by one listener that the
// zv_fListener settings place and the host registers every frame.

void HostSound_Declare(void);   // the shell symbols; the sound object comes to be
void HostSound_Frame(void);     // the listener for this frame's sound update
void HostSound_End(void);       // the sound object goes, before the engine ends

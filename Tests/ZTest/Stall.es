344
%{
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>

#include <cstdio>
#include <time.h>

// Real time passes, in naps of 10 ms.
static void HoldFor(FLOAT fSeconds)
{
  timespec tsStart, tsNow;
  clock_gettime(CLOCK_MONOTONIC, &tsStart);
  do {
    const timespec tsNap = {0, 10000000};
    nanosleep(&tsNap, NULL);
    clock_gettime(CLOCK_MONOTONIC, &tsNow);
  } while ((tsNow.tv_sec - tsStart.tv_sec) + (tsNow.tv_nsec - tsStart.tv_nsec) * 1e-9 < fSeconds);
}
%}

// Holds the tick its timer fires in for Seconds of real time, At seconds into the game: a tick as
// long as a level's heavy work can make one. It says so first, on the console and on standard
// error (a window's console reaches standard output only after the tick).
class CZStall : CRationalEntity {
name "ZStall";
thumbnail "";

properties:
  1 FLOAT m_tmAt "At" = 0.0f,
  2 FLOAT m_fSeconds "Seconds" = 0.0f,

components:

functions:
  void Stall(void) {
    CPrintF("ZStall: holding the tick for %g s\n", m_fSeconds);
    fprintf(stderr, "ZStall: holding the tick for %g s\n", m_fSeconds);
    fflush(stderr);
    HoldFor(m_fSeconds);
  }

procedures:
  Main() {
    wait() {
      on (EBegin) : {
        SetTimerAt(m_tmAt);
        resume;
      }
      on (ETimer) : {
        Stall();
        stop;
      }
    }
    return;
  }
};

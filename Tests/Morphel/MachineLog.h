#pragma once
// What the state machine under test notes down as it runs.

void MachineLog(const char *strNote);

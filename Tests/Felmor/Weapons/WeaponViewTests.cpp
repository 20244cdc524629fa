#include "../Support/GameSession.h"

#include "state/game.h"
#include "platform/terminal/run.h"

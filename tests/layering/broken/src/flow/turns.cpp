#include "state/game.h"
#include "../hosts/terminal/run.h"

#include "machine/machine.h"
# include "../state/game.h"

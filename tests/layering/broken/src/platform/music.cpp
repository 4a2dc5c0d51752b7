#include "platform/machine.h"
# include "state/game.h"

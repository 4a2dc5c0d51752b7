#include <emscripten.h>
#include "state/game.h"

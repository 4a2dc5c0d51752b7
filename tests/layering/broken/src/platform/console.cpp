#include "machine.h"
#include "terminal/run.h"

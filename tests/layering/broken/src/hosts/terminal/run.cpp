// A host may use its own library.
#include <curses.h>
#include "machine/machine.h"

#include <string>
#include <curses.h>

#include "machine.h"
#include <alsa/asoundlib.h>

#include "../platform/audio/speaker.h"

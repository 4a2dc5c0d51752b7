#pragma once
#include "machine/machine.h"

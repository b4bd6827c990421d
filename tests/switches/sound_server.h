#pragma once

// The sound server the switches' tests started is the tests' shared one now.
#include "tests/support/sound_server.h"

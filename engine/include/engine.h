// The engine's SDK header: every public class of the engine core, rendering, scene files,
// controls, HTTP, audio, plug-ins and the message bridge, and the host layer beneath them.
#pragma once

#include "HostClock.h"
#include "HostGLSurface.h"
#include "HostLog.h"
#include "HostRandom.h"

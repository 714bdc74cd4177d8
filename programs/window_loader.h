// The window host's module: found at the one place this executable records, checked against
// the digest recorded with it, and only then loaded.
#pragma once
#include "../hosts/window/window_module.h"

// The window host's functions; null, with the reason on standard error, when the module is
// missing, is not the one recorded, or does not load. None of its code runs before it is checked.
const HostFunctions* LoadWindowModule();

// True once LoadWindowModule has found no module fit to load (and said why).
bool WindowModuleRefused();

// Shows the module's alert box (Pelvan37WindowAlert) and returns once it is closed; false when
// no module was loaded or no box could be shown.
bool WindowModuleAlertShown(const char* title, const char* text);

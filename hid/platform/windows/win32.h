// SPDX-License-Identifier: MIT
#pragma once
// The Windows headers the HID layer needs, included in one place. hidsdi.h declares C functions
// without a C++ guard, so it is wrapped here. windows.h makes CreateEvent a macro, which would
// rename the seam's operation of that name; the layer calls CreateEventA by name instead.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <cfgmgr32.h>
#include <dbt.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#undef CreateEvent

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppState.h" // up from the lowest layer

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppState.h" // a folder the layer table does not know

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/WindowFont.h" // up from widgets to the windows

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/frmMain.h" // up from the shared window parts

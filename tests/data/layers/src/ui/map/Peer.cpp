// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmResults.h" // window families open one another: allowed

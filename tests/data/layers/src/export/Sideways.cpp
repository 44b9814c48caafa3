// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportRun.h" // across to a folder of the same layer

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h" // the Qt adapters may use Qt and the platform
#include <QSettings>

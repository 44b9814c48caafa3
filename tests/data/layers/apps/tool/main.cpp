// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/frmMain.h" // a program includes what it starts
#include <QApplication>

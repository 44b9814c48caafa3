// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/TitleBar.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#ifdef RQ_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rq {

// Writes the _MOTIF_WM_HINTS property on a top-level window so that an X11 window manager offers
// moving, and closing only when asked for. It needs a build with RQ_HAVE_XCB and a running xcb
// platform; otherwise it returns without doing anything. The property is put together as five
// 32-bit words and sent over Qt's own connection.
void LimitTitleBarButtons(QWidget* window, TitleBarButtons buttons)
{
#ifdef RQ_HAVE_XCB
    if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    constexpr char kAtomName[] = "_MOTIF_WM_HINTS";
    // Waits for the server's reply; the 0 asks it to create the atom if no client has used the
    // name yet.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kAtomName)),
                        kAtomName),
        nullptr);
    if (!atom)
        return;
    // The Motif hints: flags, functions, decorations, input mode, status.
    constexpr std::uint32_t kHintsFunctions = 1U << 0;
    constexpr std::uint32_t kHintsDecorations = 1U << 1;
    constexpr std::uint32_t kFunctionMove = 1U << 2;
    constexpr std::uint32_t kFunctionClose = 1U << 5;
    constexpr std::uint32_t kDecorBorder = 1U << 1;
    constexpr std::uint32_t kDecorTitle = 1U << 3;
    constexpr std::uint32_t kDecorMenu = 1U << 4;
    std::uint32_t functions = kFunctionMove;
    std::uint32_t decorations = kDecorBorder | kDecorTitle;
    // None gives functions 4 and decorations 10; Close gives 36 and 26.
    if (buttons == TitleBarButtons::Close) {
        functions |= kFunctionClose;
        decorations |= kDecorMenu;
    }
    const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, functions,
                                                decorations, 0, 0};
    // The length counts 32-bit items, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), atom->atom, atom->atom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
    // xcb leaves freeing a reply to the caller.
    std::free(atom);
#else
    (void)window;
    (void)buttons;
#endif
}

} // namespace rq

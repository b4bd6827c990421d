#pragma once

// What the X server knows of a window, and keys held through XTest, for the
// desktop tests (kept apart: the X headers' macros clash with GoogleTest).

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct XWindowFacts {
    QString instance, className, title;
    std::optional<quint32> opacity; // _NET_WM_WINDOW_OPACITY
};

XWindowFacts factsOf(std::uint32_t window);
// Where the window lies on the root window, in desktop pixels.
QRect rootGeometryOf(std::uint32_t window);
// The atom names of the window's _NET_WM_STATE.
QStringList netWmState(std::uint32_t window);
// Whether the window manager lists the window among its clients.
bool managedByWindowManager(std::uint32_t window);

// Presses or releases the key of an X keysym name ("Control_L", "Escape"); false without XTest.
bool holdKey(const char* keysym, bool down);

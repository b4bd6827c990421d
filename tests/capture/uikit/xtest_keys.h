#pragma once

#include <QtCore/QStringList>

// Presses a chord on the X server with XTest, the way a keyboard does: the
// keys (X keysym names such as "Control_L", "a") go down in order and come
// up in reverse. False when the server has no XTest.
bool pressChord(const QStringList& keysyms);

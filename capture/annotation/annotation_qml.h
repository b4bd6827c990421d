#pragma once

namespace qx::capture {

// Registers the annotation types with the QML module Quillet: the model, which
// QML reads but never makes, and the canvas that shows it. Safe to call more
// than once; the module also calls it the first time QML imports it.
void registerAnnotationQmlTypes();

} // namespace qx::capture

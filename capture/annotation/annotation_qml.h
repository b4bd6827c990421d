#pragma once

namespace qx::capture {

// Registers the annotation model with the QML module Quillet: QML reads it
// but never makes one.
void registerAnnotationQmlTypes();

} // namespace qx::capture

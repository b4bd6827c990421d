#pragma once

namespace qx::capture {

// Registers the presenter's types with the QML module Quillet: the state
// enumerations, the presenter and its screens (made by the app) and the
// laser trail item.
void registerPresenterQmlTypes();

} // namespace qx::capture

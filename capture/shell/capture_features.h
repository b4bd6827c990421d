#pragma once

namespace qx::captureplugin {

// The feature parts this build of the plug-in can hand work to. Menus and
// launcher answers leave out the items of a feature that is not there.
struct CaptureFeatures {
    bool pins = false; // pins, pin groups, the pin key, drafts
    bool line = false; // the clothesline
    bool recognition = false; // text, table and translation captures
    bool presenter = false;
    bool recording = false;
    bool longCapture = false;
};

// Pin counts and presenter state the menus show; all zero or off while the
// parts are not made.
struct FeatureState {
    bool pinManager = false; // the pin manager has been made
    int openPins = 0;
    bool pinsHidden = false;
    bool allTopmost = false;
    bool anyClickThrough = false;
    bool presenterOpen = false;
    bool draft = false; // the capture holds a cancelled annotation draft
};

} // namespace qx::captureplugin

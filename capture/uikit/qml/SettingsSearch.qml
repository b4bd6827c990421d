import QtQuick

// The plug-in's settings search: never active, so sections and rows show their plain state.
QtObject {
    readonly property bool active: false
    readonly property int revision: 0
    readonly property int total: 0
    readonly property var current: null
}

import QtQuick
import Quillet

// A style part's place, with readers of the part's outputs.
StyleHook {
    function out(name, fallback) {
        const value = item ? item[name] : undefined
        return value === undefined ? fallback : value
    }
    function call(name, args, fallback) {
        if (!item || typeof item[name] !== "function")
            return fallback
        return item[name].apply(item, args || [])
    }
}

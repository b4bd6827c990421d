#pragma once

// What the shell does for the clothesline (LineHost::Callbacks). Every hook
// may be empty and is then skipped.

#include "capture/contracts/line_look.h"
#include "capture/contracts/menu_item.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qx::captureplugin {

struct LineHostCallbacks {
    std::function<void(const QImage&, const QByteArray& project)> copy;
    std::function<void(std::uint64_t id, const QString& path, const QByteArray& project)> edit;
    std::function<void(const QImage&, const QByteArray& project, QPoint topLeft)> pin;
    std::function<void(const QImage&, double scale, const QRect& area)> readText;
    std::function<void(const QImage&)> saveAs;
    std::function<void(const QImage&)> savePdf;
    // Shows the entries as a popup owned by the native window; the chosen id, 0 when dismissed.
    std::function<int(std::uint32_t owner, const std::vector<shell::MenuItem>&, QPoint at)> menu;
    std::function<bool()> blocked;
    std::function<void()> activity;
    std::function<LineLook()> look;
    // A picture could not be hung: its files or the index could not be
    // written in the folder (a Win32 error number).
    std::function<void(const QString& folder, unsigned error)> hangFailed;
};

} // namespace qx::captureplugin

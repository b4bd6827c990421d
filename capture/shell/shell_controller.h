#pragma once

#include <QtCore/QObject>

namespace qx::captureplugin {

class Protocol;

// Serves the link's own methods until the capture controller takes the link
// over: "shutdown" is answered with {} and ends the event loop on its next
// pass, the end of input ends it at once, every other request is answered
// with -32601 "Unknown method: ..."; notifications are ignored.
class ShellController : public QObject {
    Q_OBJECT
public:
    explicit ShellController(Protocol& protocol, QObject* parent = nullptr);

private:
    Protocol& protocol_;
};

} // namespace qx::captureplugin

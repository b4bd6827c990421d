#pragma once

#include "capture/formula/node.h"

#include <QString>

namespace qx::capture::latex {

// Prints a formula tree as compact LaTeX with fixed spacing rules.
class LatexWriter {
public:
    // `tight` holds inside scripts and optional arguments, where plain operators get no spaces.
    void write(const Node& node, bool tight = false) { writeNode(node, tight); }
    const QString& text() const { return m_out; }

private:
    QString m_out;
    bool m_pending = false; // a space is owed before the next piece

    void put(QStringView piece);
    void appendSpace();
    bool endsWithControlWord(QStringView* name) const;
    void writeNode(const Node& node, bool tight);
    void writeList(const std::vector<Node>& items, bool tight);
    void writeScripts(const Node& node);
    void writeScript(QChar marker, const Node& script);
    void writeEnvironment(const Node& node);
};

} // namespace qx::capture::latex

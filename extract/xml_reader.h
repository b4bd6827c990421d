#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::extract {

// A lenient streaming XML reader: one event at a time over a fill callable,
// with a bounded window. Prefixes are dropped from element names, only the
// predefined entities and numeric references are decoded, and nothing is
// validated.
class XmlReader {
public:
    enum Event { Start = 0, End = 1, Text = 2, Eof = 3 };
    using Fill = std::function<std::size_t(char* buffer, std::size_t capacity)>;

    explicit XmlReader(Fill fill);

    Event next();
    std::string_view name() const { return name_; }
    std::string_view text() const { return text_; }
    // The attribute named exactly `name`, else the first whose local name is
    // `name`; decoded; empty when none.
    std::string attribute(std::string_view name) const;
    // The first prefixed attribute whose local name is `localName`.
    std::string prefixedAttribute(std::string_view localName) const;

private:
    bool fillMore();
    std::size_t unread() const { return window_.size() - pos_; }
    bool skipPast(std::string_view terminator);
    bool skipDoctype();
    Event readCdata();
    Event readTag();
    Event readCharacterData();

    Fill fill_;
    std::string window_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool finished_ = false;
    bool pendingEnd_ = false;
    bool inCdata_ = false;
    std::string tag_;
    std::string name_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
    std::string text_;
};

// Appends `raw` with the predefined entities and numeric references decoded.
void decodeXmlReferences(std::string_view raw, std::string& out);

// Where a piece of `bytes` may end without splitting a reference or a UTF-8
// sequence, keeping `reserve` bytes back.
std::size_t safeCut(std::string_view bytes, std::size_t reserve);

} // namespace qx::extract

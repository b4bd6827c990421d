// The Print bindings of an openbox rc.xml, found by a scan of its markup that
// keeps byte offsets, so that the rest of the file can stay byte for byte.
#include "qx/platform/desktop_print_key.h"

#include <string>

namespace qx::platform {

namespace {

// Both results of one pass, as byte offsets into the scanned text. The bindings stand in document
// order. keyboardEnd is where the closing tag of the first keyboard element begins, and stays none
// when that element is self-closed or absent.
struct Scan {
    std::vector<TextSpan> bindings;
    std::optional<std::size_t> keyboardEnd;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c)
{
    return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<';
}

// Drops a namespace prefix, so "ob:keybind" is read as "keybind". The result is a view into the
// caller's text, not a copy.
std::string_view localName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The element's whole lines when nothing else stands on them.
TextSpan wholeLines(std::string_view text, std::size_t begin, std::size_t end)
{
    // Widens the span over blanks on both sides. For a binding indented by four spaces and alone
    // on its line, the span runs from column 0 through the newline, so cutting it leaves no blank
    // line. If anything else shares the line, the loops' result is dropped and only the element
    // itself is returned.
    std::size_t start = begin;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    std::size_t stop = end;
    while (stop < text.size() && (text[stop] == ' ' || text[stop] == '\t' || text[stop] == '\r'))
        ++stop;
    if ((start == 0 || text[start - 1] == '\n') && (stop == text.size() || text[stop] == '\n'))
        return {start, stop == text.size() ? stop : stop + 1};
    return {begin, end};
}

// Scans the markup; none when it is not well-formed enough to know where
// each element begins and ends.
std::optional<Scan> scan(std::string_view text)
{
    Scan result;
    std::vector<std::string_view> open; // local names of the open elements
    constexpr std::size_t none = std::string_view::npos;
    std::size_t bindingStart = none; // of the Print binding being read
    std::size_t bindingDepth = 0;
    // Holds only for direct children of the keyboard element, which must itself stand directly
    // under the root.
    const auto inKeyboard = [&] { return open.size() == 2 && open[0] == "openbox_config" && open[1] == "keyboard"; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        const auto skipTo = [&](std::string_view end) {
            const std::size_t found = text.find(end, i);
            if (found == std::string_view::npos)
                return false;
            i = found + end.size();
            return true;
        };
        // Comments and CDATA sections are jumped whole, so a Print binding that is commented out
        // is not reported. Both tests must come before the one for a plain "<!", which would match
        // them too.
        if (rest.starts_with("<!--")) {
            if (!skipTo("-->"))
                return std::nullopt;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipTo("]]>"))
                return std::nullopt;
            continue;
        }
        if (rest.starts_with("<?")) {
            if (!skipTo("?>"))
                return std::nullopt;
            continue;
        }
        if (rest.starts_with("<!")) {
            // A document type, with its internal subset in brackets.
            int brackets = 0;
            std::size_t j = i + 2;
            // A ">" inside the brackets ends an inner declaration, not the document type, so only
            // one outside them counts.
            for (; j < text.size(); ++j) {
                if (text[j] == '[')
                    ++brackets;
                else if (text[j] == ']')
                    --brackets;
                else if (text[j] == '>' && brackets <= 0)
                    break;
            }
            if (j >= text.size())
                return std::nullopt;
            i = j + 1;
            continue;
        }
        const std::size_t tagStart = i;
        const bool closing = rest.starts_with("</");
        std::size_t j = i + (closing ? 2 : 1);
        const std::size_t nameStart = j;
        while (j < text.size() && isNameChar(text[j]))
            ++j;
        const std::string_view name = localName(text.substr(nameStart, j - nameStart));
        if (name.empty())
            return std::nullopt;
        if (closing) {
            while (j < text.size() && isSpace(text[j]))
                ++j;
            // A closing tag must name the innermost open element; anything else makes the offsets
            // doubtful and ends the scan with none.
            if (j >= text.size() || text[j] != '>' || open.empty() || open.back() != name)
                return std::nullopt;
            i = j + 1;
            // Tested before the pop, while the keyboard element is still on the stack and makes
            // its size 2.
            if (name == "keyboard" && open.size() == 2 && open[0] == "openbox_config" && !result.keyboardEnd)
                result.keyboardEnd = tagStart;
            open.pop_back();
            // The binding ends when the depth is back to what it was before its push. With the
            // root and keyboard open the depth is 2; the keybind makes it 3, its actions 4 and
            // more, and only its own closing tag brings it back to 2.
            if (bindingStart != none && open.size() == bindingDepth) {
                result.bindings.push_back(wholeLines(text, bindingStart, i));
                bindingStart = none;
            }
            continue;
        }
        // The attributes, their values quoted either way.
        std::string_view key;
        bool hasKey = false;
        bool empty = false;
        for (;;) {
            while (j < text.size() && isSpace(text[j]))
                ++j;
            if (j >= text.size())
                return std::nullopt;
            if (text[j] == '>') {
                ++j;
                break;
            }
            if (text.substr(j).starts_with("/>")) {
                j += 2;
                empty = true;
                break;
            }
            const std::size_t attributeStart = j;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            const std::string_view attribute = text.substr(attributeStart, j - attributeStart);
            while (j < text.size() && isSpace(text[j]))
                ++j;
            if (attribute.empty() || j >= text.size() || text[j] != '=')
                return std::nullopt;
            ++j;
            while (j < text.size() && isSpace(text[j]))
                ++j;
            if (j >= text.size() || (text[j] != '"' && text[j] != '\''))
                return std::nullopt;
            // The value runs to the same quote that opened it, so a ">" or the other kind of quote
            // inside it does not end the tag.
            const std::size_t valueEnd = text.find(text[j], j + 1);
            if (valueEnd == std::string_view::npos)
                return std::nullopt;
            if (attribute == "key") {
                key = text.substr(j + 1, valueEnd - j - 1);
                hasKey = true;
            }
            j = valueEnd + 1;
        }
        i = j;
        // Asked before the element is pushed, so inKeyboard() sees its parents only. The key must
        // be exactly "Print": "A-Print" does not match, nor does a keybind nested in another
        // keybind, whose depth is 3.
        const bool printBinding = name == "keybind" && hasKey && key == "Print" && inKeyboard() && bindingStart == none;
        if (empty) {
            if (printBinding)
                result.bindings.push_back(wholeLines(text, tagStart, i));
            continue;
        }
        if (printBinding) {
            bindingStart = tagStart;
            bindingDepth = open.size();
        }
        open.push_back(name);
    }
    // An element left open discards everything found so far, since the text may be cut short.
    if (!open.empty())
        return std::nullopt;
    return result;
}

} // namespace

// None means the markup could not be followed; an empty list means it could and holds no Print
// binding. Callers must keep the two apart.
std::optional<std::vector<TextSpan>> openboxPrintBindings(std::string_view rcXml)
{
    std::optional<Scan> found = scan(rcXml);
    if (!found)
        return std::nullopt;
    return std::move(found->bindings);
}

std::optional<std::size_t> openboxKeyboardEnd(std::string_view rcXml)
{
    const std::optional<Scan> found = scan(rcXml);
    if (!found || !found->keyboardEnd)
        return std::nullopt;
    // Gives the place to insert a new binding. When only blanks precede the closing tag, that is
    // the start of its line, so inserted lines leave the tag's indentation alone; otherwise it is
    // the tag itself.
    const std::size_t tag = *found->keyboardEnd;
    std::size_t start = tag;
    while (start > 0 && (rcXml[start - 1] == ' ' || rcXml[start - 1] == '\t'))
        --start;
    return start == 0 || rcXml[start - 1] == '\n' ? start : tag;
}

} // namespace qx::platform

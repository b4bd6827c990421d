/*
 * Turns plain text and HTML or XML into lines in the sink. looksLikeHtml decides from the first
 * bytes which of the two converters fits. plainText only splits at line feeds, while htmlToText
 * makes a single forward pass over UTF-16 units and acts on each tag by itself. No tree of open
 * elements is kept, so unbalanced markup needs no special care.
 */
#include "extract/html_text.h"

#include "extract/bytes.h"
#include "extract/charset.h"

#include <array>
#include <string>

namespace qx::extract {

namespace {

struct Entity {
    std::u16string_view name;
    char32_t codePoint;
};

// Names are compared with their case, and a name not listed here is no reference. The space
// entities map to an ordinary space.
constexpr Entity entities[] = {
    {u"nbsp", 0x20},
    {u"lt", 0x3C},
    {u"gt", 0x3E},
    {u"amp", 0x26},
    {u"quot", 0x22},
    {u"apos", 0x27},
    {u"yen", 0xA5},
    {u"copy", 0xA9},
    {u"reg", 0xAE},
    {u"middot", 0xB7},
    {u"times", 0xD7},
    {u"divide", 0xF7},
    {u"ldquo", 0x201C},
    {u"emsp", 0x20},
    {u"rdquo", 0x201D},
    {u"lsquo", 0x2018},
    {u"rsquo", 0x2019},
    {u"mdash", 0x2014},
    {u"ndash", 0x2013},
    {u"hellip", 0x2026},
    {u"ensp", 0x20},
};

char16_t lowerAscii(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The character an entity name (the units between '&' and ';') stands for,
// 0 when it is no valid reference.
char32_t entityValue(std::u16string_view name)
{
    // A number above 0x10FFFF gives 0, the same as an unknown name, and the caller then writes the
    // ampersand as plain text.
    if (auto value = numericReference(name))
        return *value <= 0x10FFFF ? *value : 0;
    for (const Entity& entity : entities)
        if (entity.name == name)
            return entity.codePoint;
    return 0;
}

// A tag's name: at most 16 units, ASCII lower-cased, others '?', prefix removed.
std::u16string tagName(std::u16string_view text, std::size_t from, std::size_t end)
{
    std::u16string name;
    for (std::size_t i = from; i < end && name.size() < 16; ++i) {
        char16_t c = text[i];
        if (isBlank(c) || c == '/')
            break;
        // A non-ASCII unit becomes '?', which occurs in no known tag name, so such a tag cannot
        // match one.
        name.push_back(c >= 0x80 ? u'?' : lowerAscii(c));
    }
    // Dropping the prefix lets ss:Row match row. The cap of 16 units was applied with the prefix
    // included.
    std::size_t colon = name.find(u':');
    if (colon != std::u16string::npos)
        name.erase(0, colon + 1);
    return name;
}

enum class TagEffect { None, Tab, Line };

// Depends on the name alone, so an opening and a closing tag have the same effect.
TagEffect effectOf(std::u16string_view name)
{
    if (name == u"td" || name == u"th" || name == u"cell")
        return TagEffect::Tab;
    static constexpr std::array<std::u16string_view, 15> lineTags = {
        u"br",
        u"p",
        u"div",
        u"tr",
        u"li",
        u"table",
        u"row",
        u"worksheet",
        u"title",
        u"h1",
        u"h2",
        u"h3",
        u"h4",
        u"h5",
        u"h6",
    };
    for (std::u16string_view tag : lineTags)
        if (tag == name)
            return TagEffect::Line;
    return TagEffect::None;
}

// Position after the end tag of a script or style that opens before `from`,
// or npos when the document ends first.
std::size_t skipRawText(std::u16string_view text, std::size_t from, std::u16string_view endTag)
{
    std::size_t at = from;
    while ((at = text.find(u"</", at)) != std::u16string_view::npos) {
        // endTag is given in lower case and includes the leading "</"; the text is folded to lower
        // case to match it.
        bool match = at + endTag.size() <= text.size();
        for (std::size_t k = 0; match && k < endTag.size(); ++k) {
            char16_t c = text[at + k];
            if ((c >= 0x80 ? u'?' : lowerAscii(c)) != endTag[k])
                match = false;
        }
        if (match) {
            // Blanks or other units between the name and the '>' are skipped as part of the end
            // tag.
            std::size_t close = text.find(u'>', at + endTag.size());
            return close == std::u16string_view::npos ? close : close + 1;
        }
        // Steps over just these two units, so an end tag close behind a false match is still
        // found.
        at += 2;
    }
    return std::u16string_view::npos;
}

} // namespace

bool looksLikeHtml(std::string_view bytes)
{
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    if (i >= bytes.size() || bytes[i] != '<')
        return false;
    // Kept in lower case, since only the input is folded. Text that merely begins with '<', such
    // as "<3", matches none of these and is read as plain text.
    static constexpr std::string_view starts[]
        = {"<html", "<!doctype", "<?xml", "<table", "<meta", "<head", "<body", "<!--", "<style"};
    for (std::string_view start : starts) {
        if (bytes.size() - i < start.size())
            continue;
        bool match = true;
        for (std::size_t k = 0; k < start.size() && match; ++k) {
            char c = bytes[i + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            match = c == start[k];
        }
        if (match)
            return true;
    }
    return false;
}

namespace {

// The two overloads let putLines serve both UTF-8 and UTF-16 text.
void put(TextSink& sink, std::string_view utf8)
{
    sink.putUtf8(utf8);
}

void put(TextSink& sink, std::u16string_view utf16)
{
    sink.putUtf16(utf16);
}

// Each part of the text between line feeds, then a line end.
template <typename Char> void putLines(std::basic_string_view<Char> rest, TextSink& sink)
{
    while (!rest.empty() && !sink.truncated()) {
        // Without a further line feed, substr takes the whole rest. "a\nb" gives two lines, and so
        // does "a\nb\n", because nothing remains after the last feed.
        const std::size_t lf = rest.find(Char('\n'));
        put(sink, rest.substr(0, lf));
        sink.newLine();
        if (lf == std::basic_string_view<Char>::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
}

} // namespace

Status plainText(std::string_view bytes, TextSink& sink, std::uint32_t codePage)
{
    // Well-formed UTF-8 is read in place: the conversion would give these very code points.
    if (const std::optional<std::string_view> utf8 = wellFormedUtf8Text(bytes)) {
        putLines(*utf8, sink);
        return Status::Done;
    }
    const std::u16string text = decodeText(bytes, codePage, false);
    putLines(std::u16string_view(text), sink);
    return Status::Done;
}

Status htmlToText(std::string_view bytes, TextSink& sink, std::uint32_t codePage)
{
    const std::u16string decoded = decodeText(bytes, codePage, true);
    const std::u16string_view text(decoded);
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Every branch moves i forward by at least one unit or leaves the loop.
    while (i < n && !sink.truncated()) {
        char16_t c = text[i];
        if (c == '&') {
            // The ';' must lie at most 10 units after the '&'; nothing further is looked at.
            const std::size_t semicolon = text.substr(i + 1, 10).find(u';');
            if (semicolon != std::u16string_view::npos) {
                if (char32_t value = entityValue(text.substr(i + 1, semicolon))) {
                    sink.putChar(value);
                    // For "&amp;" semicolon is 3, counted from after the '&', so i moves by 5 and
                    // lands behind the ';'.
                    i += semicolon + 2;
                    continue;
                }
            }
            // No valid reference starts here: the '&' stands for itself and the units after it are
            // read as ordinary text.
            sink.putChar(U'&');
            ++i;
        } else if (isBlank(c)) {
            sink.space();
            ++i;
        } else if (c == '<' && text.substr(i + 1, 3) == u"!--") {
            // Comments are handled before tags because they may contain '>' and unpaired quotes.
            // One that is never closed ends the document's text.
            std::size_t end = i + 4 <= n ? text.find(u"-->", i + 4) : std::u16string_view::npos;
            if (end == std::u16string_view::npos)
                break;
            i = end + 3;
        } else if (c == '<') {
            std::size_t end = i + 1;
            // Holds the open quote mark, so that a '>' inside an attribute value does not end the
            // tag. A quote left open carries the scan to the end of the text.
            char16_t quote = 0;
            for (; end < n; ++end) {
                char16_t t = text[end];
                if (quote) {
                    if (t == quote)
                        quote = 0;
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '>') {
                    break;
                }
            }
            bool closing = i + 1 < n && text[i + 1] == '/';
            std::u16string name = tagName(text, closing ? i + 2 : i + 1, end);
            bool selfClosing = end < n && end > i + 1 && text[end - 1] == '/';
            // An unfinished tag takes up the rest of the text.
            std::size_t after = end < n ? end + 1 : n;
            // Script and style bodies are not markup, and a '<' or quote in them would mislead the
            // tag scan. A self-closing tag has no body to skip; a body without an end tag drops
            // the rest.
            if (!closing && !selfClosing && (name == u"script" || name == u"style")) {
                after = skipRawText(text, after, name == u"script" ? u"</script" : u"</style");
                if (after == std::u16string_view::npos)
                    break;
            } else {
                TagEffect effect = effectOf(name);
                if (effect == TagEffect::Tab)
                    sink.tab();
                else if (effect == TagEffect::Line)
                    sink.newLine();
            }
            i = after;
        } else {
            // Ordinary units go out as one run. Starting at i + 1 takes in the current unit
            // untested, so the run is never empty.
            std::size_t end = i + 1;
            while (end < n && text[end] != '&' && text[end] != '<' && !isBlank(text[end]))
                ++end;
            sink.putUtf16(text.substr(i, end - i));
            i = end;
        }
    }
    sink.newLine();
    return Status::Done;
}

} // namespace qx::extract

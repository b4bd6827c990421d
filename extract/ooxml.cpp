/*
 * Reads the text of Word, Excel and PowerPoint packages, which are zip files of XML parts tied
 * together by relationships. readOoxml follows the package's own relationships to the main part
 * and picks a reader by that part's root element. The reader then resolves further parts through
 * the main part's relationships and streams each one as XML events, without building a tree. Word
 * and slide bodies share readTextBody, while sheets have a loop of their own that needs the shared
 * strings loaded first. Spans written along the way tie lines to pages, slides or rows.
 */
#include "extract/ooxml.h"

#include <functional>
#include <optional>
#include <unordered_map>

namespace qx::extract {

namespace {

constexpr std::size_t maxRelationships = 100000;
constexpr std::uint64_t sharedStringsLimit = 67108864;
// Empty <si/> entries cost no bytes, so their number has its own cap.
constexpr std::size_t maxSharedStrings = 16777216;
// Slide and sheet lists name parts; a list can repeat one part without end.
constexpr std::size_t maxListedParts = 100000;
// Open elements tracked by the body reader; deeper ones are still read.
constexpr std::size_t maxElementStack = 4096;

// Compares just the last segment of a relationship type, so types that differ in the address
// before it match alike. The slash test keeps a longer name that merely ends in the same letters
// from matching.
bool endsWithSlashName(std::string_view type, std::string_view ending, std::size_t minimumLength)
{
    return type.size() > minimumLength && type.size() > ending.size() && type.ends_with(ending)
        && type[type.size() - ending.size() - 1] == '/';
}

std::optional<std::uint32_t> leadingNumber(std::string_view text)
{
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after every digit, so the 64-bit value cannot wrap however long the digits run.
        // "12abc" gives 12; no leading digit gives nothing.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (i == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Reads one part through an XmlReader; false when the part is absent.
bool withPart(Zip& zip, std::string_view partName, const std::function<void(XmlReader&)>& body)
{
    auto index = zip.find(partName);
    if (!index)
        return false;
    auto entry = zip.open(*index);
    if (!entry)
        return false;
    // The entry and the reader live only for this call, so body must copy whatever it wants to
    // keep.
    XmlReader reader(fillFrom(*entry));
    body(reader);
    return true;
}

// Appends the segments of `path` (split at "/" and "\\"): empty ones and "."
// are dropped, ".." removes the last one.
void splitPath(std::string_view path, std::vector<std::string>& segments)
{
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find_first_of("/\\", i);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(i, end - i);
        // A ".." with nothing left to remove is ignored, so a path cannot climb above the package
        // root: "a/../../b" gives "b".
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
        i = end + 1;
    }
}

// What the body reader and its line and page helpers share while one part is read.
struct BodyState {
    explicit BodyState(TextSink& s, const ExtractResult& r, bool breaks)
        : sink(s)
        , result(r)
        , pageBreaks(breaks)
        , lastBreakSize(r.text.size())
    {
    }
    TextSink& sink;
    const ExtractResult& result;
    bool pageBreaks;
    std::uint32_t page = 1;
    int breakCount = 0;
    // Text size at the latest page break. It starts at the size before the part, so a break ahead
    // of any text does not count.
    std::size_t lastBreakSize;
    // Set when a page begins in the middle of a line. Spans start at whole lines, so the new page
    // is recorded at the next line end.
    bool pageSpanPending = false;
};

void pageBreak(BodyState& state)
{
    std::size_t size = state.result.text.size();
    // One page change may be marked twice, by an explicit break and by lastRenderedPageBreak. With
    // no text added in between, the second mark is ignored.
    if (size == state.lastBreakSize)
        return;
    state.lastBreakSize = size;
    ++state.page;
    ++state.breakCount;
    if (size == state.sink.lineStart())
        state.sink.beginSpan(SpanKind::Page, state.page, noString);
    else
        state.pageSpanPending = true;
}

void endOfLine(BodyState& state)
{
    state.sink.newLine();
    // The line is ended first, so the span starts on the line after the break. If two pages began
    // within one line, only the later number is recorded.
    if (state.pageSpanPending) {
        state.pageSpanPending = false;
        state.sink.beginSpan(SpanKind::Page, state.page, noString);
    }
}

// Serves both Word and slide bodies, as the two use the same local names for paragraphs, runs,
// text and tables. Text is taken only inside t elements, which leaves out field codes and deleted
// text, since Word keeps those in elements of other names.
void readTextBody(BodyState& state, XmlReader& reader)
{
    TextSink& sink = state.sink;
    std::vector<std::string> stack;
    // Counts open elements beyond the stack's cap, so that their end tags do not pop elements that
    // are on the stack.
    std::size_t untracked = 0;
    int tDepth = 0;
    int tableDepth = 0;
    int skipDepth = 0;
    for (;;) {
        if (sink.truncated())
            return;
        XmlReader::Event event = reader.next();
        if (event == XmlReader::Eof)
            return;
        if (event == XmlReader::Start) {
            std::string_view name = reader.name();
            std::string_view parent = stack.empty() || untracked ? std::string_view() : std::string_view(stack.back());
            if (stack.size() < maxElementStack)
                stack.emplace_back(name);
            else
                ++untracked;
            // Inside a skipped element only the depth is kept, so that its own end tag can be told
            // from those of its descendants.
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            // Fallback holds a second form of content already given in a sibling Choice; reading
            // both would repeat the text. A depth of 1 stands for the Fallback element itself.
            if (name == "Fallback")
                skipDepth = 1;
            else if (name == "t")
                ++tDepth;
            else if (name == "tbl")
                ++tableDepth;
            else if ((name == "tab" || name == "ptab") && parent == "r")
                sink.tab();
            else if (name == "br") {
                // Page breaks count only in the main Word part. Elsewhere, and for other kinds of
                // break, a space keeps the words apart.
                if (state.pageBreaks && reader.attribute("type") == "page")
                    pageBreak(state);
                else
                    sink.putChar(U' ');
            } else if (name == "cr")
                sink.putChar(U' ');
            else if (name == "lastRenderedPageBreak") {
                if (state.pageBreaks)
                    pageBreak(state);
            } else if (name == "noBreakHyphen")
                sink.putChar(U'-');
        } else if (event == XmlReader::End) {
            // The bookkeeping comes before the skip test here just as it does for start tags, so
            // pushes and pops stay paired inside skipped content too.
            if (untracked)
                --untracked;
            else if (!stack.empty())
                stack.pop_back();
            if (skipDepth > 0) {
                --skipDepth;
                continue;
            }
            std::string_view name = reader.name();
            if (name == "t") {
                if (tDepth > 0)
                    --tDepth;
            } else if (name == "p") {
                // A paragraph end inside a table gives a space instead of a line end, so a cell
                // with several paragraphs does not split its row. Cells end with a tab and rows
                // with a line.
                if (tableDepth > 0)
                    sink.space();
                else
                    endOfLine(state);
            } else if (name == "tc")
                sink.tab();
            else if (name == "tr")
                endOfLine(state);
            else if (name == "tbl") {
                // Counting instead of a flag keeps the paragraphs after a nested table inside the
                // outer one.
                if (tableDepth > 0)
                    --tableDepth;
                endOfLine(state);
            }
        } else if (tDepth > 0 && skipDepth == 0) {
            sink.putUtf8(reader.text());
        }
    }
}

void readBodyPart(Zip& zip, std::string_view part, TextSink& sink, const ExtractResult& result)
{
    // A part that is absent or cannot be opened adds no text, and the caller is not told.
    withPart(zip, part, [&](XmlReader& reader) {
        BodyState state(sink, result, false);
        readTextBody(state, reader);
    });
}

std::string rootName(Zip& zip, std::string_view part)
{
    std::string name;
    withPart(zip, part, [&](XmlReader& reader) {
        for (XmlReader::Event e; (e = reader.next()) != XmlReader::Eof;)
            if (e == XmlReader::Start) {
                // The return leaves only the callback, so no more of the part is read than its
                // first start tag. The name stays empty when there is no part or no element.
                name = reader.name();
                return;
            }
    });
    return name;
}

// Relationships by id; the first of equal ids wins.
class RelationshipIndex {
public:
    explicit RelationshipIndex(const std::vector<Relationship>& relationships)
    {
        byId_.reserve(relationships.size());
        // emplace leaves an existing key alone, which is what makes the first of equal ids win.
        for (const Relationship& r : relationships)
            byId_.emplace(r.id, &r);
    }

    const Relationship* find(std::string_view id) const
    {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

private:
    // Keys and values point into the vector given to the constructor, which must outlive the index
    // and stay unchanged.
    std::unordered_map<std::string_view, const Relationship*> byId_;
};

// Cells refer to these strings by position. The total counts the bytes of all finished entries,
// including those whose text was dropped.
struct SharedStrings {
    std::vector<std::string> strings;
    std::uint64_t total = 0;
};

// An entry may be split into several runs with a t element each; their texts are joined. Phonetic
// guides (rPh) are left out, as they only repeat how the text is pronounced.
void readSharedStrings(XmlReader& reader, SharedStrings& shared)
{
    bool inSi = false;
    int tDepth = 0;
    int phoneticDepth = 0;
    std::string current;
    for (XmlReader::Event e; (e = reader.next()) != XmlReader::Eof;) {
        std::string_view name = reader.name();
        if (e == XmlReader::Start) {
            if (name == "si") {
                inSi = true;
                current.clear();
                tDepth = 0;
                phoneticDepth = 0;
            } else if (name == "t")
                ++tDepth;
            else if (name == "rPh")
                ++phoneticDepth;
        } else if (e == XmlReader::End) {
            if (name == "t") {
                if (tDepth > 0)
                    --tDepth;
            } else if (name == "rPh") {
                if (phoneticDepth > 0)
                    --phoneticDepth;
            } else if (name == "si" && inSi) {
                inSi = false;
                if (shared.strings.size() >= maxSharedStrings)
                    return;
                shared.total += current.size();
                // Past the limit an entry is stored empty rather than left out, so the positions
                // of the others still hold. The total never falls, so later entries are stored
                // empty as well.
                if (shared.total > sharedStringsLimit)
                    shared.strings.emplace_back();
                else
                    shared.strings.push_back(std::move(current));
                // A moved-from string has no specified content, so it is emptied before it is used
                // again.
                current.clear();
            }
        } else if (inSi && tDepth > 0 && phoneticDepth == 0 && current.size() < sharedStringsLimit) {
            current += reader.text();
        }
    }
}

// Writes one line per row, with tabs between the cells that have text. The row's span waits for
// the first such cell, so an empty row gets none.
void readSheet(XmlReader& reader, TextSink& sink, const SharedStrings& shared, std::uint16_t sheetString)
{
    std::uint32_t row = 0;
    bool rowHasSpan = false;
    std::string cellType;
    std::string value;
    bool inV = false;
    bool inIs = false;
    int tDepth = 0;
    int skipDepth = 0;
    for (XmlReader::Event e; !sink.truncated() && (e = reader.next()) != XmlReader::Eof;) {
        std::string_view name = reader.name();
        if (e == XmlReader::Start) {
            if (skipDepth > 0) {
                ++skipDepth;
            } else if (name == "rPh" || name == "f") {
                // Formulas are skipped so that a cell shows its stored result and not the
                // expression behind it.
                ++skipDepth;
            } else if (name == "row") {
                std::string r = reader.attribute("r");
                // The row number is optional in the file; a row without one follows the row before
                // it.
                if (!r.empty())
                    row = leadingNumber(r).value_or(0);
                else
                    ++row;
                rowHasSpan = false;
            } else if (name == "c") {
                cellType = reader.attribute("t");
                std::string r = reader.attribute("r");
                // Passes over the column letters: for "BC12" digits becomes 2 and the row read is
                // 12. A cell may raise the current row number but never lower it.
                std::size_t digits = 0;
                while (digits < r.size() && !(r[digits] >= '0' && r[digits] <= '9'))
                    ++digits;
                if (auto cellRow = leadingNumber(std::string_view(r).substr(digits)); cellRow && *cellRow > row)
                    row = *cellRow;
                value.clear();
            } else if (name == "v") {
                inV = true;
            } else if (name == "is") {
                inIs = true;
            } else if (name == "t") {
                ++tDepth;
            }
        } else if (e == XmlReader::End) {
            if (skipDepth > 0) {
                --skipDepth;
            } else if (name == "v") {
                inV = false;
            } else if (name == "is") {
                inIs = false;
            } else if (name == "t") {
                if (tDepth > 0)
                    --tDepth;
            } else if (name == "row") {
                sink.newLine();
            } else if (name == "c") {
                std::string_view cell;
                // For type "s" the value is a position in the shared strings. Booleans and errors
                // give no text, and other values are written as stored, without the cell's number
                // format.
                if (cellType == "s") {
                    std::uint32_t index = leadingNumber(value).value_or(0);
                    if (index < shared.strings.size())
                        cell = shared.strings[index];
                } else if (cellType != "b" && cellType != "e") {
                    cell = value;
                }
                while (!cell.empty() && (cell[0] == ' ' || cell[0] == '\n'))
                    cell.remove_prefix(1);
                // An empty cell adds no tab either, so a row of "a", an empty cell and "b" becomes
                // "a", one tab and "b".
                if (cell.empty())
                    continue;
                if (rowHasSpan) {
                    sink.tab();
                } else {
                    // The span must begin before the cell's text, while the sink is still at the
                    // start of the row's line.
                    sink.beginSpan(SpanKind::Row, row, sheetString);
                    rowHasSpan = true;
                }
                std::string text(cell);
                // A line end inside a cell would split the row, and the lines after it would be
                // counted as further rows. A tab would look like a cell border.
                for (char& c : text)
                    if (c == '\n' || c == '\t' || c == '\r')
                        c = ' ';
                sink.putUtf8(text);
            }
        } else if (skipDepth == 0 && (inV || (inIs && tDepth > 0))) {
            value += reader.text();
        }
    }
    // Ends a last row whose end tag was never reached.
    sink.newLine();
}

} // namespace

// "word/document.xml" gives "word/_rels/document.xml.rels". The empty name stands for the package
// itself and gives "_rels/.rels".
std::string relationshipsPartName(std::string_view partName)
{
    std::size_t slash = partName.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(partName) + ".rels";
    return std::string(partName.substr(0, slash + 1)) + "_rels/" + std::string(partName.substr(slash + 1)) + ".rels";
}

// A relative target starts from the source part's folder: "../notesSlides/n1.xml" seen from
// "ppt/slides/s1.xml" gives "ppt/notesSlides/n1.xml". A target with a leading slash starts at the
// package root. The result has no leading slash in either case.
std::string resolveTarget(std::string_view sourcePart, std::string_view target)
{
    std::vector<std::string> segments;
    if (target.empty() || target[0] != '/') {
        std::size_t slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos)
            splitPath(sourcePart.substr(0, slash), segments);
    }
    splitPath(target, segments);
    std::string out;
    for (const std::string& segment : segments) {
        if (!out.empty())
            out.push_back('/');
        out += segment;
    }
    return out;
}

// Targets come back already resolved against partName, ready for a lookup in the zip. A part
// without a relationships file gives an empty list.
std::vector<Relationship> readRelationships(Zip& zip, std::string_view partName)
{
    std::vector<Relationship> list;
    withPart(zip, relationshipsPartName(partName), [&](XmlReader& reader) {
        for (XmlReader::Event e; list.size() < maxRelationships && (e = reader.next()) != XmlReader::Eof;) {
            if (e != XmlReader::Start || reader.name() != "Relationship")
                continue;
            // External targets, such as hyperlinks, are no parts of the package.
            if (reader.attribute("TargetMode") == "External")
                continue;
            list.push_back({reader.attribute("Id"), reader.attribute("Type"),
                resolveTarget(partName, reader.attribute("Target"))});
        }
    });
    return list;
}

Status readOoxml(Zip& zip, TextSink& sink, ExtractResult& result)
{
    std::string mainPart;
    for (const Relationship& r : readRelationships(zip, "")) {
        if (endsWithSlashName(r.type, "officeDocument", 14)) {
            mainPart = r.target;
            break;
        }
    }
    // A main part ending in .bin holds binary records instead of XML, as in binary workbooks.
    if (mainPart.empty() || mainPart.ends_with(".bin"))
        return Status::Unsupported;
    if (!zip.find(mainPart))
        return Status::Damaged;
    // The root element decides the kind, so the part's name and folder do not matter.
    std::string root = rootName(zip, mainPart);
    if (root == "document")
        return readDocx(zip, mainPart, sink, result);
    if (root == "workbook")
        return readXlsx(zip, mainPart, sink, result);
    if (root == "presentation")
        return readPptx(zip, mainPart, sink, result);
    return Status::Unsupported;
}

Status readDocx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult& result)
{
    const std::size_t spansBefore = result.spans.size();
    const std::size_t sizeBefore = result.text.size();
    // Opens page 1 before any text; the breaks found in the body count on from there.
    sink.beginSpan(SpanKind::Page, 1, noString);
    int breaks = 0;
    bool opened = withPart(zip, mainPart, [&](XmlReader& reader) {
        BodyState state(sink, result, true);
        readTextBody(state, reader);
        breaks = state.breakCount;
    });
    if (!opened)
        return Status::Damaged;
    sink.newLine();
    // A long text without a single break says nothing about its pages, and calling all of it page
    // 1 would mislead. The page spans added here are removed by moving the others down in place;
    // spans from before this call stay untouched.
    if (breaks == 0 && result.text.size() - sizeBefore > 5000) {
        auto& spans = result.spans;
        std::size_t kept = spansBefore;
        for (std::size_t i = spansBefore; i < spans.size(); ++i)
            if (spans[i].kind != SpanKind::Page)
                spans[kept++] = spans[i];
        spans.resize(kept);
    }
    // Ends the last page, so that notes, comments, headers and footers are not assigned to it.
    sink.beginSpan(SpanKind::None, 0, noString);
    const std::vector<Relationship> relationships = readRelationships(zip, mainPart);
    // The outer loop fixes the order by kind; within one kind the parts follow the order of the
    // relationships.
    for (std::string_view ending : {"footnotes", "endnotes", "comments", "header", "footer"}) {
        for (const Relationship& r : relationships) {
            if (sink.truncated())
                return Status::Done;
            if (!endsWithSlashName(r.type, ending, ending.size()))
                continue;
            readBodyPart(zip, r.target, sink, result);
            sink.newLine();
        }
    }
    return Status::Done;
}

Status readPptx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult& result)
{
    const std::vector<Relationship> relationships = readRelationships(zip, mainPart);
    const RelationshipIndex byId(relationships);
    std::vector<std::string> slides;
    bool opened = withPart(zip, mainPart, [&](XmlReader& reader) {
        // The order of the sldId elements is the order of the show, which the part names need not
        // follow.
        for (XmlReader::Event e; slides.size() < maxListedParts && (e = reader.next()) != XmlReader::Eof;) {
            if (e != XmlReader::Start || reader.name() != "sldId")
                continue;
            // A sldId has both a plain id and a prefixed one; the prefixed one names the
            // relationship.
            if (const Relationship* r = byId.find(reader.prefixedAttribute("id")))
                slides.push_back(r->target);
        }
    });
    if (!opened)
        return Status::Damaged;
    std::uint32_t count = 0;
    for (const std::string& slide : slides) {
        if (sink.truncated())
            break;
        // The number advances before the part is read, so a listed slide that cannot be opened
        // still uses up its number.
        sink.beginSpan(SpanKind::Slide, ++count, noString);
        readBodyPart(zip, slide, sink, result);
        sink.newLine();
        // Notes hang on the slide's own relationships, and their text follows under the same slide
        // span.
        for (const Relationship& r : readRelationships(zip, slide)) {
            if (!endsWithSlashName(r.type, "notesSlide", 10))
                continue;
            readBodyPart(zip, r.target, sink, result);
            sink.newLine();
        }
    }
    return Status::Done;
}

Status readXlsx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult&)
{
    const std::vector<Relationship> relationships = readRelationships(zip, mainPart);
    const RelationshipIndex byId(relationships);
    struct Sheet {
        std::string name;
        std::string part;
    };
    std::vector<Sheet> sheets;
    bool opened = withPart(zip, mainPart, [&](XmlReader& reader) {
        for (XmlReader::Event e; sheets.size() < maxListedParts && (e = reader.next()) != XmlReader::Eof;) {
            if (e != XmlReader::Start || reader.name() != "sheet")
                continue;
            const Relationship* r = byId.find(reader.prefixedAttribute("id"));
            // Admits worksheets only; chart sheets and other kinds have a different relationship
            // type.
            if (r && r->type.size() >= 10 && endsWithSlashName(r->type, "worksheet", 0))
                sheets.push_back({reader.attribute("name"), r->target});
        }
    });
    if (!opened)
        return Status::Damaged;
    SharedStrings shared;
    // Must run before the sheets are read, since their cells hold only positions in this table.
    // Without such a part the table stays empty and those cells give no text.
    for (const Relationship& r : relationships) {
        if (endsWithSlashName(r.type, "sharedStrings", 13)) {
            withPart(zip, r.target, [&](XmlReader& reader) { readSharedStrings(reader, shared); });
            break;
        }
    }
    for (const Sheet& sheet : sheets) {
        if (sink.truncated())
            break;
        // The sheet's name is stored once, and the row spans refer to it by this index.
        std::uint16_t index = sink.addString(sheet.name);
        withPart(zip, sheet.part, [&](XmlReader& reader) { readSheet(reader, sink, shared, index); });
    }
    return Status::Done;
}

} // namespace qx::extract

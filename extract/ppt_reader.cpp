/*
 * Extracts text from a presentation's main stream by recursing through its tree of records, each
 * an 8-byte header and a body. The kind of container entered sets a mode, which nested containers
 * inherit and which decides whether the text atoms inside count. Text goes to the sink in stream
 * order, and the slide counter and the drawings flag are shared by all levels of the recursion.
 */
#include "extract/ppt_reader.h"

#include "extract/bytes.h"

#include <string>
#include <string_view>

namespace qx::extract {

namespace {

constexpr std::uint64_t streamLimit = 536870912;
// Containers met at this depth are skipped, which bounds the recursion however deeply a file nests
// them.
constexpr int maxDepth = 32;

enum RecordType : std::uint16_t {
    MainMaster = 1016,
    Handout = 4041,
    SlideListWithText = 4080,
    Slide = 1006,
    Notes = 1008,
    SlidePersistAtom = 1011,
    TextCharsAtom = 4000,
    TextBytesAtom = 4008,
};

enum Mode { Nothing = 0, SlideList = 1, Drawing = 2 };

class PptWalker {
public:
    explicit PptWalker(TextSink& sink)
        : sink_(sink)
    {
    }

    // Walks the records of `data`; top level when depth is 0.
    void walk(std::string_view data, int depth, Mode mode)
    {
        std::size_t at = 0;
        while (data.size() - at >= 8 && !sink_.truncated()) {
            const auto* h = reinterpret_cast<const unsigned char*>(data.data() + at);
            const std::uint16_t verInstance = le16(h);
            const std::uint16_t type = le16(h + 2);
            // A length running past the end is cut to what is left: at offset 40 of 100 bytes, a
            // claim of 200 becomes 52. So `at` never passes the end.
            const std::uint64_t length = std::min<std::uint64_t>(le32(h + 4), data.size() - at - 8);
            const std::string_view body = data.substr(at + 8, static_cast<std::size_t>(length));
            at += 8 + static_cast<std::size_t>(length);
            const bool container = (verInstance & 0x0F) == 0x0F;
            if (container) {
                if (depth >= maxDepth)
                    continue;
                Mode inner = mode;
                if (type == MainMaster || type == Handout)
                    continue;
                if (type == SlideListWithText) {
                    // The upper twelve bits are the instance: 0x000F is walked, 0x001F is skipped.
                    if ((verInstance >> 4) != 0)
                        continue;
                    inner = SlideList;
                } else if (type == Slide || type == Notes) {
                    // One span covers the drawings of all slides and notes, so only the first such
                    // container opens it.
                    if (!drawingsBegun_) {
                        drawingsBegun_ = true;
                        sink_.beginSpan(SpanKind::None, 0, noString);
                    }
                    inner = Drawing;
                } else if (depth == 0) {
                    inner = Nothing;
                }
                walk(body, depth + 1, inner);
                sink_.newLine();
            } else if (depth > 0 && mode != Nothing) {
                if (mode == SlideList && type == SlidePersistAtom)
                    sink_.beginSpan(SpanKind::Slide, ++slides_, noString);
                else if (type == TextCharsAtom) {
                    // The units are little-endian UTF-16; an odd last byte is dropped.
                    for (std::size_t k = 0; k + 1 < body.size(); k += 2)
                        put(le16(reinterpret_cast<const unsigned char*>(body.data() + k)));
                    sink_.newLine();
                } else if (type == TextBytesAtom) {
                    for (char b : body)
                        put(static_cast<unsigned char>(b));
                    sink_.newLine();
                }
            }
        }
    }

private:
    // A carriage return ends a paragraph, and a vertical tab is a break within one, which becomes
    // a space.
    void put(char16_t unit)
    {
        if (unit == 0x0D)
            sink_.newLine();
        else if (unit == 0x0B)
            sink_.space();
        else
            sink_.putUtf16(unit);
    }

    TextSink& sink_;
    std::uint32_t slides_ = 0;
    bool drawingsBegun_ = false;
};

} // namespace

Status readPpt(CompoundFile& file, TextSink& sink)
{
    std::string stream;
    if (!file.readStream(u"PowerPoint Document", stream, streamLimit))
        return Status::Damaged;
    PptWalker walker(sink);
    walker.walk(stream, 0, Nothing);
    sink.newLine();
    return Status::Done;
}

} // namespace qx::extract

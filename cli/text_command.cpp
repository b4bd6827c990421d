/*
 * Prints the text of one file, which the host reads and hands over in pieces. cmdText checks the
 * arguments and the path before it opens a session, then calls read_file_text in a loop, moving
 * the offset on by what arrived until it meets the limit, the end of the text or an empty piece.
 * Plain output is written piece by piece, while JSON is collected and written as one object at the
 * end. Offsets and limits count UTF-16 units, not bytes.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/interrupt.h"
#include "cli/name_search.h"
#include "cli/notes.h"
#include "cli/result_output.h"
#include "cli/utf8.h"

#include <limits>

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase needsFile{
    "qx text 要一个文件，比如 qx text ~/文档/计划.docx", "qx text needs a file, such as qx text ~/Docs/plan.docx"};
constexpr Phrase oneFile{"qx text 一次读一个文件", "qx text reads one file at a time"};
constexpr Phrase isAFolder{"这是文件夹，用 qx ls 列出它：{}", "This is a folder; list it with qx ls: {}"};
constexpr Phrase moreToRead{"还有 {} 字没读，用 --from {} 接着读", "{} more characters: go on with --from {}"};
constexpr Phrase pastTheEnd{"已经读完了：全文共 {} 字，--from {} 在它后面",
    "Nothing left to read: the text has {} characters and --from {} is past them"};
constexpr Phrase hostCut{"文件很长，Quillet 只读了前面的部分（16 MB 文字）",
    "The file is long: Quillet read only its first part (16 MB of text)"};
constexpr Phrase emptyFile{"文件是空的", "The file is empty"};
constexpr Phrase noText{
    "没有读出文字：可能是扫描件（整页都是图片）", "No text in it: perhaps a scanned document (pictures of pages)"};

// The most that one request asks for. Repeated too_large answers quarter it: 4000000, 1000000,
// 250000, 62500, 15625, 3906, and then 1000, since 976 would be below the smallest.
constexpr std::int64_t firstChunk = 4000000;
constexpr std::int64_t smallestChunk = 1000;

} // namespace

Outcome cmdText(Context& ctx)
{
    if (ctx.args.positionals.empty())
        return usageError(std::string(text(needsFile)));
    const std::string typed = joinArguments(ctx.args);
    if (auto error = checkNoQuote(typed))
        return *error;
    const std::string full = fullPath(typed);
    const PathKind kind = pathKind(full);
    // The words were joined into one path, so a name with unquoted spaces can pass. Only when no
    // such path exists are they taken for several files.
    if (ctx.args.positionals.size() >= 2 && kind == PathKind::Missing)
        return usageError(std::string(text(oneFile)));
    if (kind == PathKind::Folder)
        return usageError(formatText(isAFolder, full));
    auto from = readInteger(ctx.args, OptionId::From, 0, 0, 2147483647);
    if (!from)
        return from.error();
    auto max = readInteger(ctx.args, OptionId::Max, 20000, 0, std::numeric_limits<std::int64_t>::max());
    if (!max)
        return max.error();
    // Zero means no limit. The largest value stands for it, so the arithmetic with limit needs no
    // special case.
    const std::int64_t limit = max.value() == 0 ? std::numeric_limits<std::int64_t>::max() : max.value();

    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    const bool asJson = ctx.args.has(OptionId::Json);
    std::int64_t chunk = firstChunk;
    std::int64_t offset = from.value();
    std::int64_t read = 0;
    std::int64_t next = -1;
    std::int64_t total = 0;
    std::string kindText;
    bool cut = false;
    bool endsWithNewline = true;
    std::string collected;
    for (;;) {
        const std::int64_t wanted = std::min(chunk, limit - read);
        json::Object arguments{{"max_chars", Value(wanted)}, {"offset", Value(offset)}, {"path", Value(full)}};
        std::string errorCode;
        auto answer
            = runTool(ctx, **connection, "read_file_text", Value(std::move(arguments)), false, full, &errorCode);
        if (!answer) {
            if (errorCode == "too_large" && wanted > smallestChunk) {
                // Shrinks from wanted and not from chunk, as the limit may have made the request
                // smaller: a refused 20000 is followed by 5000. The offset has not moved, so the
                // same place is asked for again.
                chunk = std::max(wanted / 4, smallestChunk);
                continue;
            }
            return answer.error();
        }
        kindText = answer->get("kind").asString();
        total = answer->get("chars").asInt();
        cut = answer->get("cut").asBool(false);
        std::string_view piece = answer->get("text").asString();
        // Cuts the piece should the host send more than was asked. The cap keeps the value within
        // size_t even where that has 32 bits.
        const auto room
            = static_cast<std::size_t>(std::min<std::int64_t>(limit - read, std::numeric_limits<std::int32_t>::max()));
        piece = piece.substr(0, utf8::utf16Prefix(piece, room));
        const Value& answeredOffset = answer->get("offset");
        // A host that hands out an earlier place again would keep the loop going for ever.
        if (answeredOffset.kind() == json::Kind::Number && answeredOffset.asInt() < offset)
            break;
        // A later start than the one asked for is accepted, so that next counts from where the
        // piece begins.
        if (answeredOffset.kind() == json::Kind::Number)
            offset = answeredOffset.asInt();
        const auto n = static_cast<std::int64_t>(utf8::utf16Length(piece));
        read += n;
        // With offset 0, 20000 units received and a total of 50000, next is 20000. On reaching the
        // total it becomes -1, the mark for nothing left.
        next = offset + n;
        if (next >= total)
            next = -1;
        if (asJson) {
            collected += piece;
        } else if (n > 0) {
            ctx.out.write(piece);
            endsWithNewline = piece.back() == '\n';
            if (ctx.out.failed() || interrupted())
                break;
        }
        // An empty piece must end the loop too, because the offset would stay and the same request
        // would repeat.
        if (next == -1 || read >= limit || n == 0)
            break;
        offset = next;
    }
    // Comes before the closing output, so an interrupted JSON run writes no object.
    if (interrupted())
        return Error{Exit::Interrupted, {}};
    if (asJson) {
        json::Object object{{"chars", Value(total)}, {"cut", Value(cut)}, {"kind", Value(kindText)},
            {"offset", Value(from.value())}, {"path", Value(full)}, {"text", Value(collected)}};
        // Present only while text is left, so its absence tells a script to stop.
        if (next != -1)
            object.emplace("next_offset", Value(next));
        writeJsonLine(ctx.out, Value(std::move(object)));
    } else if (read > 0 && !endsWithNewline && ctx.out.isConsole()) {
        // Only a console gets the extra newline; redirected output stays as the text was.
        ctx.out.newline();
    }
    // An empty text ends in NothingFound even with JSON, whose object is already written by now.
    if (total == 0) {
        printNote(ctx, text(kindText == "document" ? noText : emptyFile));
        return Exit::NothingFound;
    }
    if (read == 0 && from.value() >= total)
        printNote(ctx, formatText(pastTheEnd, total, from.value()));
    // For a total of 50000 and next 20000 the note says 30000 more, from 20000.
    if (next != -1)
        printNote(ctx, formatText(moreToRead, total - next, next));
    if (cut)
        printNote(ctx, text(hostCut));
    return read > 0 || asJson ? Exit::Ok : Exit::NothingFound;
}

} // namespace qx::cli

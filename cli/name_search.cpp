/*
 * Reads the options the file commands share and turns a name search into tool arguments.
 * buildNameSearch ties the readers together: words and extensions become the query, then kind,
 * sort and folders are checked in turn, and the first error is returned in place of a request.
 * readInFolders also looks the folders up on disk, so its result depends on more than the command
 * line.
 */
#include "cli/name_search.h"

#include "cli/environment.h"
#include "cli/phrase.h"

namespace qx::cli {

namespace json = plugin::json;
using enum OptionId;

namespace {

constexpr Phrase needsQuery{"qx {} 要一个查询，比如 qx {} \"报告\"", "qx {} needs a query, such as qx {} \"report\""};
constexpr Phrase filesOrFolders{"--files 和 --folders 只能选一个", "Use --files or --folders, not both"};
constexpr Phrase quoteInPath{
    "路径里有引号：{}\n多半是命令里的引号没有配对，后面的参数也被并了进来；检查一下命令里的引号",
    "The path has a quote in it: {}\nThe quotes in the command most likely do not pair up, so the arguments after "
    "it were taken in too; check the quotes in the command"};
constexpr Phrase noSuchFolder{"没有这个文件夹：{}", "There is no such folder: {}"};
constexpr Phrase notAFolder{"这是文件，不是文件夹：{}", "This is a file, not a folder: {}"};

constexpr std::string_view sortWords[] = {"match", "newest", "oldest", "name", "folder", "type", "largest", "smallest"};

} // namespace

Result<std::int64_t> readLimit(const ParsedArgs& args, std::int64_t highest)
{
    // 100 applies when no limit is given, and 0 asks for the most: with a highest of 50000, 0
    // becomes 50000. An error from readInteger passes through unchanged.
    auto limit = readInteger(args, Limit, 100, 0, highest);
    if (limit && limit.value() == 0)
        return highest;
    return limit;
}

Result<std::string> readKind(const ParsedArgs& args, std::string_view fallback)
{
    if (args.has(Files) && args.has(Folders))
        return usageError(std::string(text(filesOrFolders)));
    if (args.has(Files))
        return std::string("files");
    if (args.has(Folders))
        return std::string("folders");
    return std::string(fallback);
}

std::optional<Error> checkNoQuote(std::string_view typed)
{
    if (typed.find('"') == std::string_view::npos)
        return std::nullopt;
    return usageError(formatText(quoteInPath, typed));
}

Result<std::vector<std::string>> readInFolders(const ParsedArgs& args)
{
    std::vector<std::string> folders;
    for (const std::string& typed : args.all(In)) {
        // Tested before fullPath, so the message shows the path as typed.
        if (auto error = checkNoQuote(typed))
            return *error;
        std::string path = fullPath(typed);
        switch (pathKind(path)) {
        case PathKind::Missing:
            // A missing folder ends with its own exit code, while a file in its place is a usage
            // error. Either one discards the folders read so far.
            return Error{Exit::NotVisible, formatText(noSuchFolder, path)};
        case PathKind::File:
            return usageError(formatText(notAFolder, path));
        case PathKind::Folder:
            folders.push_back(std::move(path));
            break;
        }
    }
    return folders;
}

// Cuts at commas, semicolons and two three-byte UTF-8 separators. ".pdf, docx;" gives pdf and
// docx: keep strips leading dots and spaces and trailing spaces, and drops the empty piece after
// the semicolon.
std::vector<std::string> splitExtensions(std::string_view value)
{
    std::vector<std::string> extensions;
    auto keep = [&](std::string_view piece) {
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '.'))
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (!piece.empty())
            extensions.emplace_back(piece);
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t separator = 0;
        if (value[i] == ',' || value[i] == ';')
            separator = 1;
        else if (value.substr(i, 3) == "\xE3\x80\x81" || value.substr(i, 3) == "\xEF\xBC\x8C")
            separator = 3;
        if (separator) {
            keep(value.substr(start, i - start));
            // Steps over the whole separator, so the next piece does not begin inside a multi-byte
            // one.
            i += separator;
            start = i;
        } else {
            ++i;
        }
    }
    // The last piece has no separator behind it. start may equal the size here, for which substr
    // gives an empty view.
    keep(value.substr(start));
    return extensions;
}

std::vector<std::string> readExtensions(const ParsedArgs& args)
{
    std::vector<std::string> extensions;
    for (const std::string& value : args.all(Ext)) {
        for (std::string& extension : splitExtensions(value))
            extensions.push_back(std::move(extension));
    }
    return extensions;
}

std::string joinArguments(const ParsedArgs& args)
{
    std::string joined;
    for (const std::string& word : args.positionals) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
    }
    return joined;
}

// The words annual report with pdf and docx as extensions give "annual report ext:pdf,docx";
// extensions alone give a query that starts with ext:.
std::string nameQuery(const ParsedArgs& args)
{
    std::string query = joinArguments(args);
    std::vector<std::string> extensions = readExtensions(args);
    if (!extensions.empty()) {
        if (!query.empty())
            query += ' ';
        query += "ext:";
        for (std::size_t i = 0; i < extensions.size(); ++i)
            query += (i ? "," : "") + extensions[i];
    }
    return query;
}

Value utf8Array(const std::vector<std::string>& texts)
{
    json::Array array;
    for (const std::string& t : texts)
        array.emplace_back(t);
    return Value(std::move(array));
}

Result<NameSearch> buildNameSearch(const ParsedArgs& args, std::string_view commandName, std::int64_t limit)
{
    NameSearch search;
    search.queryText = nameQuery(args);
    // An extension alone is enough, as nameQuery has put it into the text.
    if (search.queryText.empty())
        return usageError(formatText(needsQuery, commandName, commandName));
    auto kind = readKind(args, "all");
    if (!kind)
        return kind.error();
    auto sort = readEnum(args, Sort, "match", sortWords);
    if (!sort)
        return sort.error();
    auto folders = readInFolders(args);
    if (!folders)
        return folders.error();
    search.inFolders = std::move(folders.value());
    const std::string& word = sort.value();
    // match and newest are renamed to relevance and modified; the other sort words are sent as
    // they are.
    json::Object arguments{{"kind", Value(kind.value())}, {"limit", Value(limit)}, {"query", Value(search.queryText)},
        {"sort",
            Value(word == "match"      ? "relevance"
                    : word == "newest" ? "modified"
                                       : word)}};
    // The request turns sizes off unless the long form or a sort by size needs them.
    if (!args.has(Long) && word != "largest" && word != "smallest")
        arguments.emplace("size", Value(false));
    // With no folders given, the argument is left out rather than sent as an empty list.
    if (!search.inFolders.empty())
        arguments.emplace("folders", utf8Array(search.inFolders));
    search.toolArguments = Value(std::move(arguments));
    return search;
}

} // namespace qx::cli

/*
 * Finds or makes a thumbnail for a local file and shares the results through the freedesktop
 * thumbnail cache. A request first tries the cached pictures of the various sizes, then looks for
 * the mark of an earlier failure, and only then runs the thumbnailer registered for the file's
 * MIME type. A fitting picture or a failure mark from that run is stored for later requests.
 * Entries are named by the MD5 of the file's URI and count only while the URI and modification
 * time recorded in them match the file.
 */
#include "extract/shell_thumbnail.h"

#include "extract/md5.h"
#include "extract/png_file.h"

#include "qx/platform/data_files.h"
#include "qx/platform/files.h"
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace qx::extract {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t maxSide = 8192;
constexpr int thumbnailerTimeoutMs = 10000;
// The system's globs2 holds some 100 KiB, a thumbnailer entry a few lines.
constexpr std::uint64_t globsLimit = 16 << 20;
constexpr std::uint64_t entryLimit = 1 << 20;

struct CacheSize {
    std::uint32_t side;
    const char* folder;
};
// Must stay in ascending order: cacheSizeFor takes the first that is large enough, and fromCache
// walks the list both ways.
constexpr CacheSize cacheSizes[] = {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}};
// The folder under thumbnails/fail that holds this program's failures.
constexpr const char* failFolder = "quillet-extract-1";

// A variable set to an empty string counts as unset.
std::string environment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string home()
{
    return environment("HOME", "/");
}

std::string fileUri(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~')
            uri.push_back(static_cast<char>(c));
        else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

// Moves the pixels out, so `image` must not be stored afterwards. It returns true so that callers
// can return the call itself.
bool toThumbnail(PngImage& image, Thumbnail& thumbnail)
{
    thumbnail.width = image.width;
    thumbnail.height = image.height;
    thumbnail.pixels = std::move(image.pixels);
    return true;
}

// The freedesktop thumbnail cache: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
fs::path cacheFolder()
{
    const std::string cache = environment("XDG_CACHE_HOME", "");
    return fs::path(!cache.empty() && cache.front() == '/' ? cache : home() + "/.cache") / "thumbnails";
}

// The smallest cache size that holds a thumbnail of `size`.
const CacheSize& cacheSizeFor(std::uint32_t size)
{
    for (const CacheSize& c : cacheSizes)
        if (c.side >= size)
            return c;
    // Above 1024 there is no larger folder, so the last one serves.
    return cacheSizes[std::size(cacheSizes) - 1];
}

// Whether a cached picture is the one of the file at `uri` as it is now.
bool describes(const PngImage& image, const std::string& uri, std::int64_t mtime)
{
    // An entry lacking either text is not accepted. The time is compared as decimal text in whole
    // seconds.
    const auto uriText = image.text.find("Thumb::URI");
    const auto mtimeText = image.text.find("Thumb::MTime");
    return uriText != image.text.end() && uriText->second == uri && mtimeText != image.text.end()
        && mtimeText->second == std::to_string(mtime);
}

// Writes a cache entry as the cache's readers expect it: the folders 0700,
// the file 0600, whole or not at all (a link or a FIFO there is replaced).
void store(const fs::path& file, PngImage image, const std::string& uri, const struct stat& st)
{
    // `image` is this function's own copy, so these texts do not reach the caller's picture.
    // Storing is best effort: a failure to encode or write is dropped, and the caller's result
    // does not depend on it.
    image.text["Thumb::URI"] = uri;
    image.text["Thumb::MTime"] = std::to_string(st.st_mtime);
    image.text["Thumb::Size"] = std::to_string(st.st_size);
    image.text["Software"] = "QuilletExtract";
    const std::optional<std::string> bytes = encodePng(image);
    if (bytes && platform::makeFolders(file.parent_path().string(), 0700) == platform::error::success)
        platform::writeFileAtomically(file.string(), *bytes, false, 0600);
}

// A thumbnailer failed on the file as it is now: its next request runs none.
bool failedBefore(const std::string& uri, std::int64_t mtime)
{
    PngImage image;
    // Once the file's modification time changes, the mark no longer matches and a thumbnailer may
    // run again.
    return readPng((cacheFolder() / "fail" / failFolder / (md5Hex(uri) + ".png")).string(), maxSide, image)
        && describes(image, uri, mtime);
}

bool fromCache(const std::string& uri, std::int64_t mtime, std::uint32_t size, Thumbnail& thumbnail)
{
    const fs::path cache = cacheFolder();
    const std::string name = md5Hex(uri) + ".png";
    // Sizes that are large enough come first, nearest first, then smaller ones from the largest
    // down: for 200 that is large, x-large, xx-large, normal. A smaller entry is still accepted,
    // so the picture may be below the requested size.
    std::vector<const CacheSize*> order;
    for (const CacheSize& c : cacheSizes)
        if (c.side >= size)
            order.push_back(&c);
    for (auto it = std::rbegin(cacheSizes); it != std::rend(cacheSizes); ++it)
        if (it->side < size)
            order.push_back(&*it);
    for (const CacheSize* c : order) {
        PngImage image;
        if (readPng((cache / c->folder / name).string(), maxSide, image) && describes(image, uri, mtime))
            return toThumbnail(image, thumbnail);
    }
    return false;
}

// The file's type from the shared MIME globs (highest weight, then longest pattern).
std::string mimeTypeOf(const std::string& fileName)
{
    // Patterns without the "cs" flag are matched against this name, with the pattern folded the
    // same way; only ASCII letters change.
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string best;
    int bestWeight = -1;
    std::size_t bestLength = 0;
    for (const std::string& folder : platform::dataFolders()) {
        const std::optional<std::string> text = platform::readDataFile(folder + "/mime/globs2", globsLimit);
        std::istringstream globs(text.value_or(""));
        for (std::string line; std::getline(globs, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            // A line reads weight:type:pattern with optional flags, as in "50:image/png:*.png";
            // lines with fewer than three fields are skipped.
            std::stringstream fields(line);
            std::string weight, type, pattern, flags;
            if (!std::getline(fields, weight, ':') || !std::getline(fields, type, ':')
                || !std::getline(fields, pattern, ':'))
                continue;
            std::getline(fields, flags);
            const bool caseSensitive = flags.find("cs") != std::string::npos;
            const std::string& name = caseSensitive ? fileName : lower;
            std::string glob = pattern;
            if (!caseSensitive)
                for (char& c : glob)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
            if (::fnmatch(glob.c_str(), name.c_str(), 0) != 0)
                continue;
            const int w = std::atoi(weight.c_str());
            // Equal weights go to the longer pattern, so at weight 50 "*.tar.gz" (8 characters)
            // beats "*.gz" (4) for a.tar.gz; on a full tie the earlier line stays.
            if (w > bestWeight || (w == bestWeight && pattern.size() > bestLength)) {
                best = type;
                bestWeight = w;
                bestLength = pattern.size();
            }
        }
        // The first data folder with a match decides; later folders cannot override it, even with
        // a higher weight.
        if (!best.empty())
            break;
    }
    return best;
}

struct Thumbnailer {
    std::string tryExec;
    std::string exec;
};

std::optional<Thumbnailer> thumbnailerFor(const std::string& mimeType)
{
    for (const std::string& folder : platform::dataFolders()) {
        std::error_code error;
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(fs::path(folder) / "thumbnailers", error))
            if (entry.path().extension() == ".thumbnailer")
                entries.push_back(entry.path());
        // Directory order is unspecified; sorting makes the choice repeatable, since the first
        // matching entry with an Exec line wins.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            const std::optional<std::string> text = platform::readDataFile(entry.string(), entryLimit);
            std::istringstream in(text.value_or(""));
            Thumbnailer t;
            bool inGroup = false;
            bool matches = false;
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line[0] == '[') {
                    inGroup = line == "[Thumbnailer Entry]";
                    continue;
                }
                std::size_t eq = line.find('=');
                if (!inGroup || eq == std::string::npos)
                    continue;
                const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
                if (key == "TryExec")
                    t.tryExec = value;
                else if (key == "Exec")
                    t.exec = value;
                else if (key == "MimeType") {
                    std::stringstream types(value);
                    for (std::string type; std::getline(types, type, ';');)
                        matches = matches || type == mimeType;
                }
            }
            if (matches && !t.exec.empty())
                return t;
        }
    }
    return std::nullopt;
}

// The absolute path of a program named in a thumbnailer entry.
std::string findProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name[0] == '/')
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::stringstream path(environment("PATH", "/usr/local/bin:/usr/bin:/bin"));
    for (std::string folder; std::getline(path, folder, ':');) {
        std::string candidate = folder + "/" + name;
        // Relative and empty PATH folders are passed over, so the result never depends on the
        // working directory.
        if (!folder.empty() && folder[0] == '/' && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The Exec line split into arguments (double quotes group), codes filled in.
std::vector<std::string> commandLine(const std::string& exec, const std::string& path, const std::string& uri,
    const std::string& output, std::uint32_t size)
{
    // Inserted values are not split again, so spaces in a path are harmless: `gen -s %s %i` with
    // size 256 and path "/a b" gives the arguments gen, -s, 256 and "/a b".
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            // Keeps an empty pair of quotes as an empty argument.
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !current.empty())
                args.push_back(current);
            current.clear();
            any = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            // Unknown codes vanish along with their letter; a lone percent sign at the very end is
            // kept as text.
            char code = exec[++i];
            if (code == 'i')
                current += path;
            else if (code == 'u')
                current += uri;
            else if (code == 'o')
                current += output;
            else if (code == 's')
                current += std::to_string(size);
            else if (code == '%')
                current += '%';
        } else {
            current.push_back(c);
        }
    }
    if (any || !current.empty())
        args.push_back(current);
    return args;
}

// Runs the thumbnailer in a process group of its own: at its time limit, and
// once it has ended, the whole group is ended, so nothing it started stays.
std::optional<std::uint32_t> runThumbnailer(const std::string& program, std::vector<std::string> arguments)
{
    platform::SpawnRequest request(program, std::move(arguments));
    request.newProcessGroup = true;
    platform::Process child = platform::spawn(request);
    // Empty means that the program did not start, which fromThumbnailer does not record as a
    // failure.
    if (!child.isOpen())
        return std::nullopt;
    // The group is ended after this wait whether or not the time ran out, and the second wait
    // comes before the exit code is read, so that the child has ended by then.
    child.wait(thumbnailerTimeoutMs);
    child.terminateGroup();
    child.wait(-1);
    return child.exitCode();
}

bool fromThumbnailer(
    const std::string& path, const std::string& uri, const struct stat& st, std::uint32_t size, Thumbnail& thumbnail)
{
    const std::string type = mimeTypeOf(fs::path(path).filename().string());
    if (type.empty())
        return false;
    auto thumbnailer = thumbnailerFor(type);
    // A TryExec program that cannot be found ends the request without a failure mark, so
    // installing it later takes effect at the next request.
    if (!thumbnailer || (!thumbnailer->tryExec.empty() && findProgram(thumbnailer->tryExec).empty()))
        return false;
    // mkdtemp replaces the X's in place and creates a folder only this user can enter, so
    // concurrent runs do not share an output path.
    std::string folderTemplate = environment("XDG_RUNTIME_DIR", "/tmp") + "/quillet-thumbnail-XXXXXX";
    if (!::mkdtemp(folderTemplate.data()))
        return false;
    const fs::path folder = folderTemplate;
    const std::string output = (folder / "thumbnail.png").string();
    // Made at the size of its cache folder, so that it serves every request that folder does.
    const CacheSize& cacheSize = cacheSizeFor(size);
    std::vector<std::string> args = commandLine(thumbnailer->exec, path, uri, output, cacheSize.side);
    const std::string program = args.empty() ? std::string() : findProgram(args[0]);
    bool ran = false, made = false;
    PngImage image;
    if (!program.empty()) {
        const std::optional<std::uint32_t> code
            = runThumbnailer(program, std::vector<std::string>(args.begin() + 1, args.end()));
        ran = code.has_value();
        made = code == 0u && readPng(output, maxSide, image);
    }
    std::error_code error;
    // The picture is in memory by now, so the folder can go before either outcome is handled.
    fs::remove_all(folder, error);
    const std::string name = md5Hex(uri) + ".png";
    if (made) {
        // A picture larger than its folder's size is no entry of that folder.
        if (std::max(image.width, image.height) <= cacheSize.side)
            store(cacheFolder() / cacheSize.folder / name, image, uri, st);
        return toThumbnail(image, thumbnail);
    }
    // Marks a run that exited with an error or left no readable PNG. The single transparent pixel
    // is just a carrier for the texts that describes() checks.
    if (ran) {
        PngImage mark;
        mark.width = mark.height = 1;
        mark.pixels.assign(4, 0);
        store(cacheFolder() / "fail" / failFolder / name, std::move(mark), uri, st);
    }
    return false;
}

} // namespace

bool shellThumbnail(const std::string& path, std::uint32_t size, Thumbnail& thumbnail)
{
    // Taken before a thumbnailer runs: if the file changes meanwhile, the stored time no longer
    // matches and the entry is not reused.
    struct stat st;
    // The URI needs an absolute path. stat follows links, so a link to a regular file is accepted
    // and cached under the link's own path.
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string uri = fileUri(path);
    if (fromCache(uri, st.st_mtime, size, thumbnail))
        return true;
    return !failedBefore(uri, st.st_mtime) && fromThumbnailer(path, uri, st, size, thumbnail);
}

} // namespace qx::extract

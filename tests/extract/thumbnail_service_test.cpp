/*
 * Runs the extractor as a child process in its thumbnail mode and checks the binary protocol, the
 * freedesktop cache and the handling of thumbnailers that fail or hang. A test writes requests
 * that start with QTHR into the process and takes back answers that start with QTHA, matched by id
 * because several requests may be in work at once. The fixture gives each test its own temporary
 * folder, and the XDG variables point the process at the cache and data folders inside it. So the
 * desktop files must be in place before the process starts, and what it left on disk is compared
 * once it has answered.
 */
#include "extract/md5.h"
#include "extract/png_file.h"
#include "extract/thumbnail_service.h"
#include "tests/extract/extract_process.h"
#include "tests/extract/png_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdlib.h>

using namespace qx::extract;
using namespace qx::extract::test;
namespace fs = std::filesystem;

namespace {

// One decoded answer. The status starts at 99, a value no test expects, so an answer that could
// not be read fails the checks instead of passing as status 0, no thumbnail.
struct Answer {
    std::uint32_t id = 0, status = 99, width = 0, height = 0, code = 0;
    std::uint64_t offset = 0;
    std::string payload;
};

// Builds a 16-byte header and the path in UTF-16LE. Each byte of the path simply becomes one unit
// with a zero high byte, so paths must be ASCII. The length field counts units, not bytes: "/a" is
// sent as length 2 followed by the four bytes 2F 00 61 00.
std::string request(std::uint32_t id, std::uint32_t size, const std::string& path)
{
    std::string units;
    for (unsigned char c : path)
        units += std::string{static_cast<char>(c), '\0'};
    return "QTHR" + u32le(id) + u32le(size) + u32le(static_cast<std::uint32_t>(path.size())) + units;
}

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X letters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/quillet-thumbnails-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
        fs::create_directories(root_ / "files");
        writeDataFiles(root_ / "data");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The MIME glob and the thumbnailer entry of the test's file type.
    static void writeDataFiles(const fs::path& folder)
    {
        fs::create_directories(folder / "mime");
        fs::create_directories(folder / "thumbnailers");
        // Each stream is a temporary that is closed at the end of its statement, so the file is
        // complete on disk before a process can be started.
        std::ofstream(folder / "mime/globs2") << "# globs\n50:application/x-quillet-test:*.qtest\n";
        // The test's type stands second in the MimeType list, so a match needs the list to be
        // split at the semicolons. Only names that end in .qtest have a type here; a .pdf or
        // .unknown file finds no thumbnailer.
        std::ofstream(folder / "thumbnailers/test.thumbnailer")
            << "[Thumbnailer Entry]\nTryExec=" FAKE_THUMBNAILER "\nExec=" FAKE_THUMBNAILER
               " %i \"%o\" %s\nMimeType=text/x-other;application/x-quillet-test;\n";
    }

    // The default "none" names a folder the fixture never creates, so thumbnailers and MIME globs
    // installed on the machine cannot influence a test.
    std::vector<std::string> environment(
        std::vector<std::string> extra = {}, const std::string& dataDirs = "none") const
    {
        extra.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
        extra.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
        extra.push_back("XDG_DATA_DIRS=" + (root_ / dataDirs).string());
        return extra;
    }

    std::string file(const std::string& name, const std::string& content = "x")
    {
        fs::path p = root_ / "files" / name;
        std::ofstream(p) << content;
        return p.string();
    }

    // Reads one answer, blocking until it has come. A short header or a wrong magic gives the
    // default Answer with id 0 and status 99.
    static Answer read(ExtractProcess& extractor)
    {
        Answer a;
        std::string h = extractor.readBytes(40);
        if (h.size() != 40 || h.compare(0, 4, "QTHA") != 0)
            return a;
        a.id = le32(h, 4);
        a.status = le32(h, 8);
        a.width = le32(h, 12);
        a.height = le32(h, 16);
        a.code = le32(h, 20);
        a.offset = le64(h, 24);
        // With status 1 the payload is pixels, four bytes each: 200 by 100 makes 80000 bytes. With
        // other statuses it is text, whose length field counts two-byte units. The payload must be
        // read in full, or the next header would be looked for in the middle of it.
        std::size_t payload = a.status == 1 ? std::size_t(a.width) * a.height * 4 : 2 * std::size_t(le32(h, 32));
        a.payload = extractor.readBytes(payload);
        return a;
    }

    fs::path root_;
};

} // namespace

TEST_F(Thumbnails, FromTheCacheWhenItIsCurrent)
{
    const std::string doc = file("report.pdf");
    struct stat st;
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    const std::string uri = "file://" + doc;
    fs::create_directories(root_ / "cache/thumbnails/large");
    ASSERT_TRUE(writePng((root_ / "cache/thumbnails/large" / (md5Hex(uri) + ".png")).string(), 200, 100, 0x10203040,
        {{"Thumb::URI", uri}, {"Thumb::MTime", std::to_string(st.st_mtime)}}));
    const std::string stale = file("stale.pdf");
    // The recorded time 1 differs from that of the file just written. No thumbnailer is registered
    // for .pdf either, so nothing can replace the stale entry and status 0 is the one right
    // answer.
    ASSERT_TRUE(writePng((root_ / "cache/thumbnails/large" / (md5Hex("file://" + stale) + ".png")).string(), 10, 10, 0,
        {{"Thumb::URI", "file://" + stale}, {"Thumb::MTime", "1"}}));

    ExtractProcess extractor("--thumbnails %x", {}, environment());
    std::string both = request(7, 256, doc) + request(8, 256, stale);
    ASSERT_TRUE(extractor.write(both.data(), both.size()));
    // Keyed by id, since the two answers may arrive in either order.
    std::map<std::uint32_t, Answer> answers;
    for (int i = 0; i < 2; ++i) {
        Answer a = read(extractor);
        answers[a.id] = a;
    }
    EXPECT_EQ(answers[7].status, 1u);
    EXPECT_EQ(answers[7].width, 200u);
    EXPECT_EQ(answers[7].height, 100u);
    // The colour 0x10203040 is red 10, green 20, blue 30, alpha 40 in hex. The answer turns the
    // order round and leaves the colours unmultiplied by alpha: blue is still 30 although alpha is
    // only 40.
    EXPECT_EQ(answers[7].payload.substr(0, 4), std::string("\x30\x20\x10\x40", 4)) << "B, G, R, A";
    EXPECT_EQ(answers[8].status, 0u) << "a stale thumbnail is not used";
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(Thumbnails, FromTheRegisteredThumbnailer)
{
    const std::string doc = file("drawing.qtest");
    const std::string big = file("big.QTEST");
    const std::string failing = file("fail.qtest");
    const std::string other = file("notes.unknown");
    // The argument carries a 0x prefix here, while the other tests pass the bare number; both
    // forms have to work.
    ExtractProcess extractor("--thumbnails 0x%x", {}, environment());
    // Request 3 checks that the glob *.qtest also matches .QTEST, and request 6 that a registered
    // extension is not enough when the file does not exist.
    std::string all = request(1, 128, doc) + request(2, 64, doc) + request(3, 256, big) + request(4, 128, failing)
        + request(5, 128, other) + request(6, 128, (root_ / "missing.qtest").string());
    ASSERT_TRUE(extractor.write(all.data(), all.size()));
    std::map<std::uint32_t, Answer> answers;
    for (int i = 0; i < 6; ++i) {
        Answer a = read(extractor);
        answers[a.id] = a;
    }
    // Six different ids mean that each request got its own answer. It is asserted first because
    // operator[] below would quietly add a default entry for an id that is absent.
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[1].status, 1u);
    EXPECT_EQ(answers[1].width, 128u);
    EXPECT_EQ(answers[1].height, 64u);
    EXPECT_EQ(answers[1].payload.substr(0, 4), std::string("\x99\x66\x33\xFF", 4));
    EXPECT_EQ(answers[2].id, 2u) << "the same file again, its own id";
    // A request for 64 falls into the 128 folder, so the thumbnail is made at 128 and not scaled
    // down for the answer.
    EXPECT_EQ(answers[2].width, 128u) << "at the size of the cache folder that holds 64";
    EXPECT_EQ(answers[3].status, 1u);
    EXPECT_EQ(answers[3].width, 2048u) << "a larger thumbnail than asked for is sent as it is";
    EXPECT_EQ(answers[3].height, 1536u);
    EXPECT_EQ(answers[4].status, 0u);
    EXPECT_EQ(answers[5].status, 0u) << "no thumbnailer, and never an icon";
    EXPECT_EQ(answers[6].status, 0u);
    EXPECT_EQ(extractor.finish(), 0);
}

namespace {

// A file that does not exist gives an empty list, so a log that was never written counts as no
// runs.
std::vector<std::string> lines(const fs::path& file)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        found.push_back(line);
    return found;
}

// Uses lstat, so a link would show its own mode and not that of its target. The mask drops the
// file type and keeps the permission and special bits.
mode_t modeOf(const fs::path& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Whether the process is gone or only waits to be reaped.
bool ended(pid_t pid)
{
    // A file that cannot be opened leaves the text empty, which means the process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads "pid (name) state ...", and the name may itself contain blanks and brackets.
    // Searching for the last bracket finds the true end of the name: in "12 (a) b) Z 1" the state
    // is two characters after it.
    const std::size_t close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.compare(close + 2, 1, "Z") == 0);
}

} // namespace

// What a thumbnailer makes goes into the freedesktop cache, whole and private,
// so the next request for the file runs no thumbnailer; a failure is marked
// and not tried again until the file changes.
TEST_F(Thumbnails, MadeThumbnailsAndFailuresAreCached)
{
    const std::string doc = file("drawing.qtest");
    const std::string failing = file("fail.qtest");
    const fs::path runs = root_ / "runs.log";
    // Sends one request and waits for its answer before returning, so the next request already
    // meets the cache entry or failure mark left by this one.
    const auto ask = [&](ExtractProcess& extractor, std::uint32_t id, std::uint32_t size, const std::string& path) {
        const std::string asked = request(id, size, path);
        EXPECT_TRUE(extractor.write(asked.data(), asked.size()));
        return read(extractor);
    };
    const auto runsOf = [&](const std::string& path) {
        std::size_t count = 0;
        // The blank after the path keeps a longer path with the same beginning from being counted.
        // Each match adds 1 because the comparison yields a bool.
        for (const std::string& line : lines(runs))
            count += line.rfind("run " + path + " ", 0) == 0;
        return count;
    };
    struct stat st { };
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    const std::string uri = "file://" + doc;
    const fs::path cached = root_ / "cache/thumbnails/large" / (md5Hex(uri) + ".png");
    // Failure marks lie in a folder of this program's own below "fail", named by the same MD5
    // scheme as the thumbnails.
    const fs::path failMark
        = root_ / "cache/thumbnails/fail/quillet-extract-1" / (md5Hex("file://" + failing) + ".png");
    {
        ExtractProcess extractor("--thumbnails %x", {}, environment({"FAKE_THUMBNAILER_LOG=" + runs.string()}));
        // 200 is above 128 and not above 256, so the entry goes to the "large" folder at width
        // 256. The request for 129 falls into the same range and must return identical pixels.
        const Answer made = ask(extractor, 1, 200, doc);
        EXPECT_EQ(made.status, 1u);
        EXPECT_EQ(made.width, 256u);
        EXPECT_EQ(ask(extractor, 2, 129, doc).payload, made.payload) << "the same folder's entry";
        EXPECT_EQ(ask(extractor, 3, 64, doc).status, 1u) << "a larger entry serves a smaller request";
        EXPECT_EQ(ask(extractor, 4, 128, failing).status, 0u);
        // The second request for the failing file must be answered from the mark; the run count
        // below tells this apart from a second failed attempt.
        EXPECT_EQ(ask(extractor, 5, 128, failing).status, 0u);
        EXPECT_EQ(extractor.finish(), 0);
    }
    EXPECT_EQ(runsOf(doc), 1u);
    EXPECT_EQ(runsOf(failing), 1u);

    PngImage entry;
    ASSERT_TRUE(readPng(cached.string(), 8192, entry));
    EXPECT_EQ(entry.width, 256u);
    EXPECT_EQ(entry.text["Thumb::URI"], uri);
    EXPECT_EQ(entry.text["Thumb::MTime"], std::to_string(st.st_mtime));
    // Thumbnails show what is in private files, so entries must be readable by their owner alone,
    // and so must every cache folder above them, whatever the umask.
    EXPECT_EQ(modeOf(cached), 0600u);
    for (const char* folder : {"", "/large", "/fail", "/fail/quillet-extract-1"})
        EXPECT_EQ(modeOf(root_ / ("cache/thumbnails" + std::string(folder))), 0700u) << folder;
    PngImage mark;
    ASSERT_TRUE(readPng(failMark.string(), 8192, mark));
    EXPECT_EQ(mark.text["Thumb::URI"], "file://" + failing);
    EXPECT_EQ(modeOf(failMark), 0600u);
    // Walks the whole cache, so a temporary file forgotten in any subfolder is found, not just one
    // beside the entry.
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "cache"))
        EXPECT_TRUE(entry.is_directory() || entry.path().extension() == ".png") << "a temporary file left";

    // Changed files are made again: the entry and the mark describe what they were.
    const timespec later[2] = {{st.st_mtime + 10, 0}, {st.st_mtime + 10, 0}};
    // The step is whole seconds because Thumb::MTime records whole seconds; a change within the
    // same second would look like the old file.
    ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), later, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, failing.c_str(), later, 0), 0);
    {
        ExtractProcess extractor("--thumbnails %x", {}, environment({"FAKE_THUMBNAILER_LOG=" + runs.string()}));
        EXPECT_EQ(ask(extractor, 6, 256, doc).status, 1u);
        EXPECT_EQ(ask(extractor, 7, 128, failing).status, 0u);
        EXPECT_EQ(extractor.finish(), 0);
    }
    // The log lies outside the cache and is shared by both processes, so the counts add up: one
    // run from the first process and one from the second.
    EXPECT_EQ(runsOf(doc), 2u);
    EXPECT_EQ(runsOf(failing), 2u);
    ASSERT_TRUE(readPng(cached.string(), 8192, entry));
    EXPECT_EQ(entry.text["Thumb::MTime"], std::to_string(st.st_mtime + 10));
}

// A cache on a full disk: the thumbnail is still answered and no partial
// entry is left behind.
TEST_F(Thumbnails, AFullCacheStillAnswersAndLeavesNoPartialEntry)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const fs::path cache = root_ / "cache";
    fs::create_directories(cache);
    ASSERT_EQ(::mount("tmpfs", cache.c_str(), "tmpfs", 0, "size=16k,mode=0700"), 0);
    // Unmounts when the test is left, also by a failed assertion. This has to happen before
    // TearDown, because remove_all cannot delete a folder that is still a mount point.
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{cache};
    // Every page of it taken; folders still fit, files do not.
    const int filler = ::open((cache / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string page(4096, 'x');
    // Writes until the file system takes no more; the write then returns -1 and ends the loop. A
    // short write is still positive, so the remaining bytes are filled as well.
    while (::write(filler, page.data(), page.size()) > 0) { }
    ::close(filler);

    ExtractProcess extractor("--thumbnails %x", {}, environment());
    // The source file is created under "files", outside the full mount, so only the cache lacks
    // room. 1024 is the largest size a request may ask for.
    const std::string asked = request(1, 1024, file("drawing.qtest"));
    ASSERT_TRUE(extractor.write(asked.data(), asked.size()));
    const Answer a = read(extractor);
    EXPECT_EQ(a.status, 1u);
    EXPECT_EQ(a.width, 1024u);
    EXPECT_EQ(extractor.finish(), 0);
    // Collects the paths rather than a count, so a failure prints which files were left.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        if (entry.is_regular_file() && entry.path().filename() != "filler")
            left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>());
}

// A thumbnailer that never ends is ended at its time limit with every
// process it started; the request is answered without a thumbnail.
TEST_F(Thumbnails, AHungThumbnailerLeavesNothingRunning)
{
    const fs::path runs = root_ / "runs.log";
    ExtractProcess extractor("--thumbnails %x", {}, environment({"FAKE_THUMBNAILER_LOG=" + runs.string()}));
    const std::string asked = request(9, 128, file("hang.qtest"));
    ASSERT_TRUE(extractor.write(asked.data(), asked.size()));
    // Blocks until the extractor gives up on the thumbnailer, so this test lasts as long as that
    // time limit.
    const Answer a = read(extractor);
    EXPECT_EQ(a.id, 9u);
    EXPECT_EQ(a.status, 0u);
    std::vector<pid_t> started;
    for (const std::string& line : lines(runs)) {
        if (line.rfind("hang ", 0) == 0) {
            // The fake thumbnailer logs "hang", its own process id and that of a helper it
            // started; skipping five characters leaves the two numbers.
            std::istringstream fields(line.substr(5));
            pid_t thumbnailer = 0, helper = 0;
            fields >> thumbnailer >> helper;
            started = {thumbnailer, helper};
        }
    }
    // Without this check a missing log line would leave the list empty and the loop below would
    // pass without testing anything.
    ASSERT_EQ(started.size(), 2u);
    // Checked straight after the answer, so both processes must have ended before it was sent. A
    // killed process not yet reaped counts as ended.
    for (pid_t pid : started)
        EXPECT_TRUE(ended(pid)) << pid;
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(Thumbnails, BadRequestsEndTheProcessWithoutAnswer)
{
    // The cases are id 0, size 0, a size one above the limit of 1024, an empty path and a wrong
    // magic. Each gets a fresh process because the first bad request already ends it.
    for (std::string bad : {request(0, 128, "/a"), request(1, 0, "/a"), request(1, 1025, "/a"),
             std::string("QTHR") + u32le(1) + u32le(16) + u32le(0), request(1, 16, "/a").replace(0, 4, "QTHX")}) {
        ExtractProcess extractor("--thumbnails %x", {}, environment());
        ASSERT_TRUE(extractor.write(bad.data(), bad.size()));
        char byte;
        // The read fails at the end of the stream without a single byte, and exit code 0 shows an
        // orderly end rather than a crash.
        EXPECT_FALSE(extractor.readExact(&byte, 1));
        EXPECT_EQ(extractor.wait(), 0);
    }
}

TEST_F(Thumbnails, CrashHookAnswersTheCrashAndEndsTheProcess)
{
    ExtractProcess extractor("--thumbnails %x", {}, environment({"QUILLET_TEST_THUMBNAIL_CRASH=crashme"}));
    std::string plain = request(1, 64, file("crashme"));
    ASSERT_TRUE(extractor.write(plain.data(), plain.size()));
    EXPECT_EQ(read(extractor).status, 0u) << "a file named crashme has no extension";
    // This path does not exist, so the hook goes by the name alone, and it ignores case: .CrashMe
    // matches the configured crashme.
    std::string crash = request(9, 64, "/x/a.CrashMe");
    ASSERT_TRUE(extractor.write(crash.data(), crash.size()));
    Answer a = read(extractor);
    EXPECT_EQ(a.id, 9u);
    EXPECT_EQ(a.status, 2u);
    EXPECT_EQ(a.code, 0xC0000005u);
    EXPECT_NE(a.offset, 0u);
    // The 14 letters of QuilletExtract in UTF-16LE take 28 bytes. The explicit length is needed
    // because the literal would otherwise stop at its first zero byte.
    EXPECT_EQ(a.payload, std::string("Q\0u\0i\0l\0l\0e\0t\0E\0x\0t\0r\0a\0c\0t\0", 28));
    EXPECT_EQ(extractor.wait(), 128 + SIGSEGV) << "the process ends by the fault's signal";
}

TEST_F(Thumbnails, HangHookHoldsOneWorkerOnly)
{
    ExtractProcess extractor("--thumbnails %x", {}, environment({"QUILLET_TEST_THUMBNAIL_HANG=hang"}));
    // The hanging request goes first, so the other two can be answered only if another worker
    // takes them.
    std::string all = request(1, 64, "/x/a.hang") + request(2, 64, file("b.qtest")) + request(3, 64, file("c.qtest"));
    ASSERT_TRUE(extractor.write(all.data(), all.size()));
    std::set<std::uint32_t> ids;
    // Only two answers are read, since a third read would wait for the request that hangs. A set
    // is used because their order is open.
    for (int i = 0; i < 2; ++i)
        ids.insert(read(extractor).id);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{2, 3}));
}

namespace {

// The highest resident size the process had so far, in bytes.
std::uint64_t peakMemory(int pid)
{
    // The kernel gives VmHWM in kB, hence the factor 1024. The line exists only while the process
    // has its memory, so this has to be called before finish().
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Reads in binary so the comparison is byte for byte; a file that cannot be opened gives an empty
// string.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// Puts each kind of bad file in each place in turn, fifteen rounds in all, and expects a thumbnail
// every time. Opening a FIFO without a writer can block for good, /dev/zero never ends, and
// writing through a link would overwrite the user's own file.
TEST_F(Thumbnails, AFifoOrALinkAmongTheDesktopFilesLeavesAnswersComing)
{
    const std::string doc = file("drawing.qtest");
    const fs::path cachedThumbnail = root_ / "cache/thumbnails/normal" / (md5Hex("file://" + doc) + ".png");
    // Each place holds a bad file while another folder still has a good copy.
    const fs::path places[] = {root_ / "data/mime/globs2", root_ / "system/mime/globs2",
        root_ / "data/thumbnailers/test.thumbnailer", root_ / "system/thumbnailers/test.thumbnailer", cachedThumbnail};
    const fs::path own = root_ / "own/notes.txt";
    const std::string ownText = "notes of the user's own\n";
    enum class Kind { fifo, linkToOwnFile, linkToDevZero };
    const std::pair<Kind, const char*> kinds[] = {{Kind::fifo, "a FIFO"}, {Kind::linkToOwnFile, "a link to a file"},
        {Kind::linkToDevZero, "a link to /dev/zero"}};
    std::uint32_t id = 0;
    for (const fs::path& place : places) {
        for (const auto& [kind, kindName] : kinds) {
            const std::string what = place.string() + " as " + kindName;
            // The cache goes too, or the thumbnail made in the previous round would answer this
            // one without the bad file mattering.
            for (const char* folder : {"data", "system", "cache"})
                fs::remove_all(root_ / folder);
            writeDataFiles(root_ / "data");
            writeDataFiles(root_ / "system");
            fs::create_directories(own.parent_path());
            std::ofstream(own) << ownText;
            fs::create_directories(place.parent_path());
            // Neither mkfifo nor create_symlink replaces an existing name, so the good copy must
            // go first. For the cached thumbnail there is nothing to remove, which is no error.
            fs::remove(place);
            if (kind == Kind::fifo)
                ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0) << what;
            else
                fs::create_symlink(kind == Kind::linkToOwnFile ? own : fs::path("/dev/zero"), place);

            ExtractProcess extractor("--thumbnails %x", {}, environment({}, "system"));
            // Incremented before use, so the first id is 1; id 0 would be rejected as a bad
            // request.
            const std::string asked = request(++id, 128, doc);
            ASSERT_TRUE(extractor.write(asked.data(), asked.size())) << what;
            // Waits with a limit first, because read() has none and a blocked extractor would hang
            // the whole test run.
            ASSERT_TRUE(extractor.answersWithin(std::chrono::seconds(10))) << what;
            const Answer a = read(extractor);
            EXPECT_EQ(a.id, id) << what;
            EXPECT_EQ(a.status, 1u) << what;
            // Reading /dev/zero without a limit would push the peak far beyond these 256 MiB.
            EXPECT_LT(peakMemory(extractor.pid()), std::uint64_t(256) << 20) << what;
            EXPECT_EQ(contents(own), ownText) << what;
            EXPECT_EQ(extractor.finish(), 0) << what;
        }
    }
}

TEST_F(Thumbnails, SystemDataFilesReachedThroughLinksAreRead)
{
    // Package managers export the shared data as links into their stores.
    fs::remove_all(root_ / "data");
    // No XDG variable names "store" and the user's data folder is gone, so a thumbnail can come
    // about only by following the links in "profile".
    writeDataFiles(root_ / "store");
    fs::create_directories(root_ / "profile/mime");
    fs::create_directories(root_ / "profile/thumbnailers");
    fs::create_symlink(root_ / "store/mime/globs2", root_ / "profile/mime/globs2");
    fs::create_symlink(root_ / "store/thumbnailers/test.thumbnailer", root_ / "profile/thumbnailers/test.thumbnailer");
    ExtractProcess extractor("--thumbnails %x", {}, environment({}, "profile"));
    const std::string asked = request(3, 128, file("drawing.qtest"));
    ASSERT_TRUE(extractor.write(asked.data(), asked.size()));
    ASSERT_TRUE(extractor.answersWithin(std::chrono::seconds(10)));
    EXPECT_EQ(read(extractor).status, 1u);
    EXPECT_EQ(extractor.finish(), 0);
}

TEST(ThumbnailHooks, SuffixRules)
{
    ::setenv("QUILLET_TEST_HOOK_X", "crashme", 1);
    // The hook's value is an extension without its dot, which is added here. A value of 40
    // letters, an empty one and an unset variable all give an empty suffix.
    EXPECT_EQ(hookSuffix("QUILLET_TEST_HOOK_X"), ".crashme");
    ::setenv("QUILLET_TEST_HOOK_X", std::string(40, 'a').c_str(), 1);
    EXPECT_EQ(hookSuffix("QUILLET_TEST_HOOK_X"), "");
    ::setenv("QUILLET_TEST_HOOK_X", "", 1);
    EXPECT_EQ(hookSuffix("QUILLET_TEST_HOOK_X"), "");
    ::unsetenv("QUILLET_TEST_HOOK_X");
    EXPECT_EQ(hookSuffix("QUILLET_TEST_HOOK_X"), "");
    EXPECT_TRUE(endsWithSuffix("C:\\x\\a.CrashMe", ".crashme"));
    // A name equal to the suffix does not match: at least one character must stand before the dot.
    EXPECT_FALSE(endsWithSuffix(".crashme", ".crashme"));
    EXPECT_FALSE(endsWithSuffix("crashme", ".crashme"));
    // Digests fixed as constants, since the other tests compute cache names with md5Hex itself and
    // would not notice if it were wrong.
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697");
}

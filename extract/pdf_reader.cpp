/*
 * Turns PDFs into page text and first-page preview pixels through a PDFium library bound at run
 * time. loadPdfEngine sets the shared engine pointer once; while that is null, readPdf and
 * previewPdf return Unsupported. Both hold engineMutex, open an OpenDocument over the Source, and
 * release pages before the document and the document before the lock. The text path feeds
 * cleaned-up characters to the sink, while the preview path renders twice, a small probe to find
 * the content and then the picture itself.
 */
#include "extract/pdf_reader.h"

#include "qx/platform/module.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

namespace qx::extract {

namespace {

// The engine's C interface, as far as it is used.
using Document = void*;
using Page = void*;
using TextPage = void*;
using Bitmap = void*;

// Handed to the engine by address, so the field order and types must match the library's own
// struct.
struct FileAccess {
    unsigned long length;
    int (*getBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* param;
};

constexpr unsigned long errorPassword = 4;
constexpr unsigned long errorSecurity = 5;
constexpr int renderAnnotations = 1;

struct Engine {
    platform::Module module;
    void (*initLibrary)();
    Document (*loadCustomDocument)(FileAccess*, const char* password);
    unsigned long (*getLastError)();
    int (*getPageCount)(Document);
    Page (*loadPage)(Document, int);
    void (*closePage)(Page);
    void (*closeDocument)(Document);
    float (*pageWidth)(Page);
    float (*pageHeight)(Page);
    TextPage (*loadTextPage)(Page);
    void (*closeTextPage)(TextPage);
    int (*countChars)(TextPage);
    int (*getText)(TextPage, int start, int count, unsigned short* out);
    Bitmap (*createBitmap)(int width, int height, int alpha);
    int (*fillRect)(Bitmap, int left, int top, int width, int height, unsigned long colour);
    void (*renderPage)(Bitmap, Page, int x, int y, int width, int height, int rotate, int flags);
    void* (*bitmapBuffer)(Bitmap);
    int (*bitmapStride)(Bitmap);
    void (*destroyBitmap)(Bitmap);

    template <typename F> bool bind(F& slot, const char* name)
    {
        slot = module.function<F>(name);
        return slot != nullptr;
    }

    // The chain stops at the first missing export, so a library lacking even one of these
    // functions is not used at all.
    bool bindAll()
    {
        return bind(initLibrary, "FPDF_InitLibrary") && bind(loadCustomDocument, "FPDF_LoadCustomDocument")
            && bind(getLastError, "FPDF_GetLastError") && bind(getPageCount, "FPDF_GetPageCount")
            && bind(loadPage, "FPDF_LoadPage") && bind(closePage, "FPDF_ClosePage")
            && bind(closeDocument, "FPDF_CloseDocument") && bind(pageWidth, "FPDF_GetPageWidthF")
            && bind(pageHeight, "FPDF_GetPageHeightF") && bind(loadTextPage, "FPDFText_LoadPage")
            && bind(closeTextPage, "FPDFText_ClosePage") && bind(countChars, "FPDFText_CountChars")
            && bind(getText, "FPDFText_GetText") && bind(createBitmap, "FPDFBitmap_Create")
            && bind(fillRect, "FPDFBitmap_FillRect") && bind(renderPage, "FPDF_RenderPageBitmap")
            && bind(bitmapBuffer, "FPDFBitmap_GetBuffer") && bind(bitmapStride, "FPDFBitmap_GetStride")
            && bind(destroyBitmap, "FPDFBitmap_Destroy");
    }
};

Engine* engine = nullptr;
// PDFium is not thread-safe, so a whole read or preview runs under this lock.
std::mutex engineMutex;

// The engine expects all or nothing: a short read counts as failure (0), and a request for no
// bytes succeeds without touching the source.
int readBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size)
{
    if (size == 0)
        return 1;
    return static_cast<Source*>(param)->read(position, buffer, size) == size ? 1 : 0;
}

// An open document, closed when it goes.
class OpenDocument {
public:
    explicit OpenDocument(Source& source)
        : access_{static_cast<unsigned long>(source.size()), readBlock, &source}
    {
    }
    ~OpenDocument()
    {
        if (document_)
            engine->closeDocument(document_);
    }

    // The engine reads through access_ for as long as the document is open, which is why it is a
    // member and why the Source must outlive this object.
    Status open(Source& source)
    {
        if (!engine)
            return Status::Unsupported;
        // Lengths above 32 bits are refused before the engine sees access_: 0xFFFFFFFF bytes may
        // still open, 0x100000000 may not.
        if (source.size() > 0xFFFFFFFFu)
            return Status::Unsupported;
        document_ = engine->loadCustomDocument(&access_, nullptr);
        if (document_)
            return Status::Done;
        // Must directly follow the failed load, since another engine call could replace the error.
        // No password is ever supplied, so a file that needs one to open ends as Encrypted; other
        // failures count as Damaged.
        unsigned long error = engine->getLastError();
        return error == errorPassword || error == errorSecurity ? Status::Encrypted : Status::Damaged;
    }

    Document get() const { return document_; }

private:
    FileAccess access_;
    Document document_ = nullptr;
};

long roundHalfAway(double v)
{
    return std::lround(v);
}

// Renders `page` at scale s, shifted by (x, y), into w x h BGRA pixels.
bool renderPage(
    Page page, double s, double pageW, double pageH, long x, long y, int w, int h, std::vector<unsigned char>& out)
{
    Bitmap bitmap = engine->createBitmap(w, h, 0);
    if (!bitmap)
        return false;
    engine->fillRect(bitmap, 0, 0, w, h, 0xFFFFFFFFul);
    // This is the size of the whole scaled page, not of the bitmap. The negative offset moves the
    // wanted part to the bitmap's origin, and whatever falls outside is clipped.
    int sizeX = static_cast<int>(std::max(1L, roundHalfAway(s * pageW)));
    int sizeY = static_cast<int>(std::max(1L, roundHalfAway(s * pageH)));
    engine->renderPage(bitmap, page, static_cast<int>(-x), static_cast<int>(-y), sizeX, sizeY, 0, renderAnnotations);
    const auto* buffer = static_cast<const unsigned char*>(engine->bitmapBuffer(bitmap));
    const int stride = engine->bitmapStride(bitmap);
    out.resize(std::size_t(w) * h * 4);
    for (int row = 0; row < h; ++row) {
        // Rows are found by stride because the engine may pad them, while `out` is packed at w * 4
        // bytes a row. The bitmap was created without alpha, so its fourth byte carries no meaning
        // and is written as 255, opaque.
        const unsigned char* from = buffer + std::size_t(row) * stride;
        unsigned char* to = out.data() + std::size_t(row) * w * 4;
        for (int i = 0; i < w; ++i) {
            to[i * 4] = from[i * 4];
            to[i * 4 + 1] = from[i * 4 + 1];
            to[i * 4 + 2] = from[i * 4 + 2];
            to[i * 4 + 3] = 255;
        }
    }
    engine->destroyBitmap(bitmap);
    return true;
}

} // namespace

bool loadPdfEngine()
{
    static std::once_flag once;
    // A failure is final too: the lambda returns without setting engine, and later calls just
    // report false. On success the Engine is never freed, so its module and function pointers last
    // until the process ends.
    std::call_once(once, [] {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return;
        std::string path = platform::findTrustedModule(program.parent_path().string(), "pdfium.dll");
        if (path.empty())
            return;
        auto loaded = std::make_unique<Engine>();
        loaded->module = platform::Module::load(path);
        // The library is initialised only once every function is bound; before that, leaving
        // simply drops the Engine.
        if (!loaded->module.isLoaded() || !loaded->bindAll())
            return;
        loaded->initLibrary();
        engine = loaded.release();
    });
    return engine != nullptr;
}

Status readPdf(Source& source, TextSink& sink)
{
    // Declared before the document so that it is destroyed after it, keeping closeDocument under
    // the lock.
    std::lock_guard lock(engineMutex);
    OpenDocument document(source);
    if (Status status = document.open(source); status != Status::Done)
        return status;
    const int pages = engine->getPageCount(document.get());
    std::vector<unsigned short> units;
    // The text limit is checked between pages, not within one. Pages that fail to load are skipped
    // without shifting the numbers: if page 2 fails, the next span still carries 3.
    for (int i = 0; i < pages && !sink.truncated(); ++i) {
        Page page = engine->loadPage(document.get(), i);
        if (!page)
            continue;
        TextPage text = engine->loadTextPage(page);
        if (!text) {
            engine->closePage(page);
            continue;
        }
        const int n = engine->countChars(text);
        if (n > 0) {
            // The engine writes a terminating zero after the characters and counts it in its
            // result, hence the extra unit here and the got - 1 below. A result of 0 clamps to an
            // empty length.
            units.assign(std::size_t(n) + 1, 0);
            int got = engine->getText(text, 0, n, units.data());
            std::size_t length = static_cast<std::size_t>(std::clamp(got - 1, 0, n));
            sink.beginSpan(SpanKind::Page, static_cast<std::uint32_t>(i + 1), noString);
            // Whitespace is held back until a visible character follows, so a run collapses to one
            // space and trailing blanks are dropped. `join` records a hyphenation mark, after
            // which a line break adds no space: "infor", 0x0002, CR, LF, "mation" gives
            // "information".
            bool pendingSpace = false;
            bool join = false;
            for (std::size_t k = 0; k < length; ++k) {
                char32_t c = units[k];
                // Combines a surrogate pair; the constant removes both surrogate bases and adds
                // 0x10000 in one step. D83D DE00 becomes 0x1F600. A lone surrogate passes through
                // unchanged.
                if (c >= 0xD800 && c <= 0xDBFF && k + 1 < length && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF)
                    c = c * 1024 + units[++k] - 0x35FDC00;
                if (c == 0xFFFE || c == 0x0002) {
                    join = true;
                } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == 0xA0 || c == 0x3000) {
                    if (!(join && (c == '\r' || c == '\n')))
                        pendingSpace = true;
                } else {
                    // Between two CJK characters the gap is usually just a wrapped line, so no
                    // space is written.
                    if (pendingSpace && !(isCjk(sink.lastCodePoint()) && isCjk(c)))
                        sink.space();
                    sink.putChar(c);
                    pendingSpace = false;
                    join = false;
                }
            }
            sink.newLine();
        }
        engine->closeTextPage(text);
        engine->closePage(page);
    }
    return Status::Done;
}

Status previewPdf(Source& source, std::uint64_t maxSide, Picture& picture)
{
    std::lock_guard lock(engineMutex);
    OpenDocument document(source);
    if (Status status = document.open(source); status != Status::Done)
        return status;
    const double f = static_cast<double>(std::clamp<std::uint64_t>(maxSide, 64, 8192));
    Page page = engine->loadPage(document.get(), 0);
    if (!page)
        return Status::Damaged;
    // Closes the page on every return below, and before the document, which was declared earlier.
    struct PageCloser {
        Page page;
        ~PageCloser() { engine->closePage(page); }
    } closer{page};
    const double w = engine->pageWidth(page);
    const double h = engine->pageHeight(page);
    // Written as a negated range so that NaN fails as well.
    if (!(w >= 1 && w <= 200000 && h >= 1 && h <= 200000))
        return Status::Damaged;

    // The probe's longer side is 400 pixels: a 612 x 792 page gives e = 0.505 and a 309 x 400
    // probe. If it cannot be rendered, the whole page is used.
    const double e = 400.0 / std::max(w, h);
    const int pw = static_cast<int>(std::max(1L, roundHalfAway(e * w)));
    const int ph = static_cast<int>(std::max(1L, roundHalfAway(e * h)));
    double left = 0, top = 0, right = w, bottom = h;
    std::vector<unsigned char> probe;
    if (renderPage(page, e, w, h, 0, 0, pw, ph, probe)) {
        int minX = pw, maxX = -1, minY = ph, maxY = -1;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const unsigned char* px = &probe[(std::size_t(y) * pw + x) * 4];
                if (px[0] < 245 || px[1] < 245 || px[2] < 245) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        // Crops only when the non-white box is under 70% of the page in at least one direction; a
        // blank page leaves maxX at -1 and stays whole. On the 309 x 400 probe, content at x
        // 50..149, y 40..239 is 100 wide, below 216, so it is cropped. The margin is 199 / 25 = 7
        // pixels, and left becomes 43 / e = 85.14 page units.
        if (maxX >= 0 && (maxX - minX + 1 < pw * 7 / 10 || maxY - minY + 1 < ph * 7 / 10)) {
            const int c = std::max(std::max(maxX - minX, maxY - minY) / 25, 4);
            left = std::max(0, minX - c) / e;
            top = std::max(0, minY - c) / e;
            right = std::min(pw, maxX + c + 1) / e;
            bottom = std::min(ph, maxY + c + 1) / e;
        }
    }
    // Fits the longer side to f, but caps enlargement: a 72 x 72 page with f = 1024 becomes 600 x
    // 600. Rounding is clamped so that neither side is 0 or exceeds f.
    const double s = std::min(f / std::max(right - left, bottom - top), 8.333333333333334);
    const long maxPixels = static_cast<long>(f);
    const int outW = static_cast<int>(std::clamp(roundHalfAway((right - left) * s), 1L, maxPixels));
    const int outH = static_cast<int>(std::clamp(roundHalfAway((bottom - top) * s), 1L, maxPixels));
    if (!renderPage(page, s, w, h, roundHalfAway(s * left), roundHalfAway(s * top), outW, outH, picture.pixels))
        return Status::Damaged;
    picture.width = static_cast<std::uint32_t>(outW);
    picture.height = static_cast<std::uint32_t>(outH);
    picture.sourceWidth = static_cast<std::uint32_t>(roundHalfAway(w));
    picture.sourceHeight = static_cast<std::uint32_t>(roundHalfAway(h));
    return Status::Done;
}

} // namespace qx::extract

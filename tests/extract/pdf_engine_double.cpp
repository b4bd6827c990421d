// A scripted stand-in for the PDF engine: the "document" is text after its
// "%PDF-" header, one instruction a line:
//   password | security | broken      loading fails with that error
//   page W H                          a new page of W x H points
//   text T                            text of the page; \n \r \t \s \j (U+0002) \e (U+FFFE) escapes
//   ink X0 Y0 X1 Y1                   a black rectangle in points from the top left
//   notext | unloadable               the page's text, or the page, cannot be loaded
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Edges are in points from the page's top left. The renderer tests them half-open, so a box ending
// at x = 36 and one starting there never share a pixel.
struct Rect {
    double x0, y0, x1, y1;
};

struct PageData {
    double width = 0, height = 0;
    std::u16string text;
    std::vector<Rect> ink;
    bool noText = false;
    bool unloadable = false;
};

// Page handles given out are pointers into `pages`. They hold because nothing is added to the
// vector once loading has returned, and they die with FPDF_CloseDocument.
struct DocumentData {
    std::vector<PageData> pages;
};

struct BitmapData {
    int width, height, stride;
    std::vector<unsigned char> pixels;
};

// The caller fills this structure through the C interface, so the order and types of its members
// must match the engine's own declaration.
struct FileAccess {
    unsigned long length;
    int (*getBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* param;
};

// Written only by a failing load. A later successful load leaves the old value in place, so it
// means something only right after a null document.
unsigned long lastError = 0;

// Turns one instruction's UTF-8 into the UTF-16 units the text calls hand out. An unknown escape
// yields the character after the backslash, and a lone backslash at the end is kept as it is.
std::u16string unescape(const std::string& utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\\' && i + 1 < utf8.size()) {
            char e = utf8[i + 1];
            out.push_back(e == 'n' ? u'\n'
                    : e == 'r'     ? u'\r'
                    : e == 't'     ? u'\t'
                    : e == 's'     ? u' '
                    : e == 'j'     ? u'\x02'
                    : e == 'e'     ? u'\xFFFE'
                                   : e);
            i += 2;
            continue;
        }
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        // Each continuation byte adds six bits: E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
        // A sequence cut off by the end of the string stops here instead of reading past it.
        for (int k = 1; k < n && i + k < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // Code points above U+FFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace

extern "C" {

void FPDF_InitLibrary()
{
}

void* FPDF_LoadCustomDocument(FileAccess* access, const char*)
{
    // The whole document is fetched in one callback from position 0, so a caller whose callback
    // reports failure for that range gets error 2.
    std::string bytes(access->length, '\0');
    if (!access->getBlock(access->param, 0, reinterpret_cast<unsigned char*>(bytes.data()), access->length)) {
        lastError = 2;
        return nullptr;
    }
    auto* document = new DocumentData;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string op;
        words >> op;
        // An error instruction counts wherever it stands, even after pages, so the half-built
        // document has to be freed here.
        if (op == "password" || op == "security" || op == "broken") {
            lastError = op == "password" ? 4 : op == "security" ? 5 : 3;
            delete document;
            return nullptr;
        }
        if (op == "page") {
            document->pages.emplace_back();
            words >> document->pages.back().width >> document->pages.back().height;
        } else if (document->pages.empty()) {
            // Skips the "%PDF-" header line and anything else before the first page, which also
            // keeps the back() calls below off an empty vector.
            continue;
        } else if (op == "text") {
            // Five characters are "text " itself; further spaces belong to the text. The length
            // check keeps substr from throwing on a bare "text". Repeated instructions append
            // without a break, so line ends must be written as escapes.
            document->pages.back().text += unescape(line.size() > 5 ? line.substr(5) : "");
        } else if (op == "ink") {
            Rect r;
            words >> r.x0 >> r.y0 >> r.x1 >> r.y1;
            document->pages.back().ink.push_back(r);
        } else if (op == "notext") {
            document->pages.back().noText = true;
        } else if (op == "unloadable") {
            document->pages.back().unloadable = true;
        }
    }
    // A script with no page instruction still loads, with a page count of 0.
    return document;
}

unsigned long FPDF_GetLastError()
{
    return lastError;
}

int FPDF_GetPageCount(void* document)
{
    return static_cast<int>(static_cast<DocumentData*>(document)->pages.size());
}

void* FPDF_LoadPage(void* document, int index)
{
    auto& pages = static_cast<DocumentData*>(document)->pages;
    if (index < 0 || index >= static_cast<int>(pages.size()) || pages[index].unloadable)
        return nullptr;
    // The handle borrows the document's own page, which is why FPDF_ClosePage has nothing to
    // release.
    return &pages[index];
}

void FPDF_ClosePage(void*)
{
}

void FPDF_CloseDocument(void* document)
{
    delete static_cast<DocumentData*>(document);
}

float FPDF_GetPageWidthF(void* page)
{
    return static_cast<float>(static_cast<PageData*>(page)->width);
}

float FPDF_GetPageHeightF(void* page)
{
    return static_cast<float>(static_cast<PageData*>(page)->height);
}

void* FPDFText_LoadPage(void* page)
{
    // The text page is the page itself under another handle, so closing it is a no-op too.
    return static_cast<PageData*>(page)->noText ? nullptr : page;
}

void FPDFText_ClosePage(void*)
{
}

int FPDFText_CountChars(void* textPage)
{
    // Counts UTF-16 units, not characters: a surrogate pair counts as two.
    return static_cast<int>(static_cast<PageData*>(textPage)->text.size());
}

// Writes up to `count` units and then a zero, so `out` needs room for count + 1. The result
// includes that zero: for "abc", start 1 and count 5 store b, c, 0 and return 3.
int FPDFText_GetText(void* textPage, int start, int count, unsigned short* out)
{
    const std::u16string& text = static_cast<PageData*>(textPage)->text;
    int n = 0;
    for (; n < count && start + n < static_cast<int>(text.size()); ++n)
        out[n] = text[start + n];
    out[n] = 0;
    return n + 1;
}

void* FPDFBitmap_Create(int width, int height, int)
{
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return nullptr;
    // Rows carry 8 bytes of padding: width 45 gives a stride of 188, not 180. A caller that
    // ignores FPDFBitmap_GetStride reads skewed rows.
    auto* bitmap = new BitmapData{width, height, width * 4 + 8, {}};
    // Starting from 0x55 rather than white or zero makes a caller that forgets to fill the
    // background visible in the result.
    bitmap->pixels.assign(std::size_t(bitmap->stride) * height, 0x55);
    return bitmap;
}

// The colour's lowest byte is stored first, so 0xAARRGGBB lands in memory as blue, green, red,
// alpha. Row padding is left untouched.
int FPDFBitmap_FillRect(void* b, int left, int top, int width, int height, unsigned long colour)
{
    auto* bitmap = static_cast<BitmapData*>(b);
    for (int y = top; y < top + height && y < bitmap->height; ++y)
        for (int x = left; x < left + width && x < bitmap->width; ++x)
            for (int k = 0; k < 4; ++k)
                bitmap->pixels[std::size_t(y) * bitmap->stride + x * 4 + k]
                    = static_cast<unsigned char>(colour >> (8 * k));
    return 1;
}

void FPDF_RenderPageBitmap(void* b, void* p, int startX, int startY, int sizeX, int sizeY, int, int)
{
    auto* bitmap = static_cast<BitmapData*>(b);
    auto* page = static_cast<PageData*>(p);
    // Pixels per point on each axis. The size is that of the whole page, not of the bitmap, so a
    // larger size with a negative start shows just part of the page.
    const double sx = sizeX / page->width, sy = sizeY / page->height;
    for (int y = 0; y < bitmap->height; ++y)
        for (int x = 0; x < bitmap->width; ++x) {
            // Maps the pixel's centre back to points. With startX -100 and 2 pixels a point, pixel
            // 0 is at (0.5 + 100) / 2 = 50.25 points.
            const double px = (x + 0.5 - startX) / sx, py = (y + 0.5 - startY) / sy;
            for (const Rect& r : page->ink)
                if (px >= r.x0 && px < r.x1 && py >= r.y0 && py < r.y1) {
                    unsigned char* pixel = &bitmap->pixels[std::size_t(y) * bitmap->stride + x * 4];
                    pixel[0] = pixel[1] = pixel[2] = 0;
                    // An alpha other than 255 on inked pixels shows whether the caller sets alpha
                    // itself or passes the engine's value through.
                    pixel[3] = 0x11;
                }
        }
}

void* FPDFBitmap_GetBuffer(void* b)
{
    return static_cast<BitmapData*>(b)->pixels.data();
}

int FPDFBitmap_GetStride(void* b)
{
    return static_cast<BitmapData*>(b)->stride;
}

void FPDFBitmap_Destroy(void* b)
{
    // Frees the pixels as well, so a pointer from FPDFBitmap_GetBuffer must not be used after
    // this.
    delete static_cast<BitmapData*>(b);
}

} // extern "C"

/*
 * Writes an endlessly looping animated GIF to a descriptor through giflib, one frame at a time.
 * Creation takes the descriptor over and writes the screen description and the loop extension;
 * each frame then brings its own palette and is drawn over what earlier frames left. Closing
 * reports whether the end of the file was written, while destroying an open writer drops that
 * result. After a close, adding and closing answer with an invalid handle.
 */
#include "qx/platform/gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qx::platform::gif {

namespace {

ErrorCode fromGifError(int code)
{
    switch (code) {
    case E_GIF_ERR_OPEN_FAILED:
        // The cause of a failed open is only in errno, which is cleared before the call; if it is
        // still 0, EACCES stands in.
        return fromErrno(errno ? errno : EACCES);
    case E_GIF_ERR_WRITE_FAILED:
        return error::writeFault;
    case E_GIF_ERR_DISK_IS_FULL:
        return error::diskFull;
    case E_GIF_ERR_NOT_ENOUGH_MEM:
        return error::notEnoughMemory;
    default:
        return error::genFailure;
    }
}

// A palette as giflib wants it: a power of two between 2 and 256 entries.
ColorMapObject* makeColorMap(const std::vector<std::uint32_t>& palette)
{
    // Five colours give a map of 8 entries, the last three black.
    int size = 2;
    while (size < static_cast<int>(palette.size()))
        size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Colours are packed as 0xRRGGBB; the casts keep the low byte, so the top eight bits are
        // ignored.
        colours[i].Red = static_cast<GifByteType>(palette[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(palette[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(palette[i]);
    }
    return GifMakeMapObject(size, colours.data());
}

} // namespace

struct Writer::State {
    GifFileType* file = nullptr;
    int width = 0;
    int height = 0;

    ~State()
    {
        // Serves a writer dropped without a close. A close clears `file`, so the file is not
        // closed twice.
        if (file) {
            int code = 0;
            EGifCloseFile(file, &code);
        }
    }
};

Writer::Writer()
    : state_(std::make_unique<State>())
{
}

Writer::~Writer() = default;

std::unique_ptr<Writer> Writer::create(int fd, int width, int height, ErrorCode* errorOut)
{
    auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return nullptr;
    };
    if (fd < 0)
        return fail(error::invalidHandle);
    // GIF stores sizes in 16 bits. The descriptor already belongs to this call, so a refusal
    // closes it.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        ::close(fd);
        return fail(error::invalidParameter);
    }
    std::unique_ptr<Writer> writer(new Writer);
    State& s = *writer->state_;
    int code = 0;
    errno = 0;
    s.file = EGifOpenFileHandle(fd, &code); // closes fd with the file from now on
    if (!s.file) {
        ::close(fd);
        return fail(fromGifError(code));
    }
    s.width = width;
    s.height = height;
    // Extensions need the 89a version, which goes into the header and so must be chosen before the
    // screen description is written.
    EGifSetGifVersion(s.file, true);
    // No global palette is written, as each frame has its own. On a failure from here on, `writer`
    // is destroyed on return and closes the file.
    if (EGifPutScreenDesc(s.file, width, height, 8, 0, nullptr) == GIF_ERROR)
        return fail(fromGifError(s.file->Error));
    // NETSCAPE2.0 application extension: loop for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(s.file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
        || EGifPutExtensionBlock(s.file, sizeof application, application) == GIF_ERROR
        || EGifPutExtensionBlock(s.file, sizeof loop, loop) == GIF_ERROR
        || EGifPutExtensionTrailer(s.file) == GIF_ERROR)
        return fail(fromGifError(s.file->Error));
    if (errorOut)
        *errorOut = error::success;
    return writer;
}

ErrorCode Writer::add(const Frame& frame)
{
    State& s = *state_;
    if (!s.file)
        return error::invalidHandle;
    // A frame must lie within the screen: left 90 and width 20 on a screen 100 wide make 110 and
    // are refused. The index count must match exactly, since the rows below are found by plain
    // multiplication.
    if (frame.width < 1 || frame.height < 1 || frame.left < 0 || frame.top < 0 || frame.left + frame.width > s.width
        || frame.top + frame.height > s.height || frame.palette.empty() || frame.palette.size() > 256
        || frame.indices.size() != static_cast<std::size_t>(frame.width) * frame.height)
        return error::invalidParameter;

    GraphicsControlBlock control{};
    // The picture stays when the next frame comes, so a frame may cover just the changed part and
    // let the rest show through its transparent index.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Counted in hundredths of a second: a delay of 0 becomes 2, or 20 ms, and the upper bound is
    // what 16 bits hold.
    control.DelayTime = std::clamp(frame.delay, 2, 65535);
    control.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it must be written first.
    if (EGifPutExtension(s.file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return fromGifError(s.file->Error);

    ColorMapObject* colours = makeColorMap(frame.palette);
    if (!colours)
        return error::notEnoughMemory;
    // giflib keeps a copy of the palette, so ours is freed at once, whether the call worked or
    // not.
    const int put = EGifPutImageDesc(s.file, frame.left, frame.top, frame.width, frame.height, false, colours);
    GifFreeMapObject(colours);
    if (put == GIF_ERROR)
        return fromGifError(s.file->Error);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y) * frame.width);
        if (EGifPutLine(s.file, row, frame.width) == GIF_ERROR)
            return fromGifError(s.file->Error);
    }
    return error::success;
}

ErrorCode Writer::close()
{
    State& s = *state_;
    if (!s.file)
        return error::invalidHandle;
    int code = 0;
    const int result = EGifCloseFile(s.file, &code);
    // Cleared on failure too, so that the destructor leaves it alone. The error is read from
    // `code`, since the closed file's structure can no longer be used.
    s.file = nullptr;
    return result == GIF_ERROR ? fromGifError(code) : error::success;
}

} // namespace qx::platform::gif

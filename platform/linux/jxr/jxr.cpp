/*
 * Writes a half-float RGBA picture as lossless JPEG XR through jxrlib. The codec's stream is a set
 * of callbacks over a stdio file that owns a duplicate of the caller's descriptor. The encoder
 * takes the stream over when it is initialised, and releasing the encoder closes it, so a late
 * write error shows up only there.
 */
#include "qx/platform/jxr.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

extern "C" {
#include <JXRGlue.h>
}

namespace qx::platform::jxr {

namespace {

// A jxrlib stream over a stdio file of our own; Close frees both.
FILE* fileOf(WMPStream* s)
{
    return s->state.file.pFile;
}

// The file is reached through the stream, so it must be closed before the stream's memory goes.
// fclose writes out what is still buffered and can therefore fail for a full disk.
ERR closeStream(WMPStream** stream)
{
    ERR result = WMP_errSuccess;
    if (stream && *stream) {
        if (FILE* f = fileOf(*stream); f && std::fclose(f) != 0)
            result = WMP_errFileIO;
        PKFree(reinterpret_cast<void**>(stream));
    }
    return result;
}

Bool endOfStream(WMPStream* s)
{
    return std::feof(fileOf(s)) != 0;
}

ERR readStream(WMPStream* s, void* data, size_t size)
{
    // A short read counts as an error, at the end of the file too.
    return std::fread(data, 1, size, fileOf(s)) == size ? WMP_errSuccess : WMP_errFileIO;
}

ERR writeStream(WMPStream* s, const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, fileOf(s)) == size ? WMP_errSuccess : WMP_errFileIO;
}

ERR setPosition(WMPStream* s, size_t position)
{
    return std::fseek(fileOf(s), long(position), SEEK_SET) == 0 ? WMP_errSuccess : WMP_errFileIO;
}

ERR getPosition(WMPStream* s, size_t* position)
{
    const long at = std::ftell(fileOf(s));
    // Tested before the cast, which would turn -1 into a huge position.
    if (at < 0)
        return WMP_errFileIO;
    *position = size_t(at);
    return WMP_errSuccess;
}

ErrorCode openStream(int fd, WMPStream** stream)
{
    // Closing the stdio file closes its descriptor; the duplicate keeps the caller's one open.
    // Both share one file position.
    const int own = ::dup(fd);
    if (own < 0)
        return lastError();
    FILE* file = ::fdopen(own, "wb");
    if (!file) {
        // Taken before close, which may change errno.
        const ErrorCode error = lastError();
        ::close(own);
        return error;
    }
    if (PKAlloc(reinterpret_cast<void**>(stream), sizeof(WMPStream)) < 0) {
        // The file owns the duplicate by now, so fclose releases both.
        std::fclose(file);
        return error::notEnoughMemory;
    }
    WMPStream* s = *stream;
    s->state.file.pFile = file;
    s->fMem = FALSE;
    s->Close = closeStream;
    s->EOS = endOfStream;
    s->Read = readStream;
    s->Write = writeStream;
    s->SetPos = setPosition;
    s->GetPos = getPosition;
    return error::success;
}

ErrorCode fromJxr(ERR err)
{
    return err == WMP_errFileIO     ? error::writeFault
        : err == WMP_errOutOfMemory ? error::notEnoughMemory
                                    : error::genFailure;
}

} // namespace

ErrorCode writeRgbaHalf(int fd, const std::uint16_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return error::invalidParameter;
    PKCodecFactory* codecs = nullptr;
    if (PKCreateCodecFactory(&codecs, WMP_SDK_VERSION) < 0)
        return error::genFailure;
    PKImageEncode* encoder = nullptr;
    ERR err = codecs->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&encoder));
    // From here on there is no early return, so that the encoder and the factory are released
    // whatever happens.
    ErrorCode result = err < 0 ? fromJxr(err) : error::success;
    WMPStream* stream = nullptr;
    if (result == error::success)
        result = openStream(fd, &stream);
    if (result == error::success) {
        CWMIStrCodecParam params = {};
        params.cfColorFormat = YUV_444;
        params.bdBitDepth = BD_LONG;
        params.bfBitstreamFormat = FREQUENCY;
        params.bProgressiveMode = TRUE;
        params.olOverlap = OL_ONE;
        params.sbSubband = SB_ALL;
        params.uAlphaMode = 2;
        params.uiDefaultQPIndex = 1; // lossless
        params.uiDefaultQPIndexAlpha = 1;
        err = encoder->Initialize(encoder, stream, &params, sizeof(params));
        if (err < 0) {
            // Initialize may fail before or after it has stored the stream. Only a stream the
            // encoder does not know is closed here; the other is closed by Release, and closing it
            // twice would free it twice.
            if (encoder->pStream != stream)
                stream->Close(&stream);
        } else {
            err = encoder->SetPixelFormat(encoder, GUID_PKPixelFormat64bppRGBAHalf);
            if (err >= 0)
                err = encoder->SetSize(encoder, width, height);
            if (err >= 0)
                err = encoder->SetResolution(encoder, 96.0f, 96.0f);
            // Rows follow each other without padding: four channels of two bytes make 8 bytes a
            // pixel, so a width of 1920 gives a stride of 15360.
            if (err >= 0)
                err = encoder->WritePixels(
                    encoder, U32(height), reinterpret_cast<U8*>(const_cast<std::uint16_t*>(pixels)), U32(width) * 8);
        }
        if (err < 0)
            result = fromJxr(err);
    }
    // Releasing the encoder closes its stream and flushes the file.
    if (encoder && encoder->Release(&encoder) < 0 && result == error::success)
        result = error::writeFault;
    codecs->Release(&codecs);
    return result;
}

} // namespace qx::platform::jxr

/*
 * Recognises a document by its leading bytes, and a compound file also by its stream names, then
 * runs one reader on it. The readers write through a single TextSink into the result. The sink is
 * finished before the text is examined, and the reader's status is then weighed against whether
 * text was gathered.
 */
#include "extract/extract_text.h"

#include "extract/compound_file.h"
#include "extract/doc_reader.h"
#include "extract/html_text.h"
#include "extract/ooxml.h"
#include "extract/pdf_reader.h"
#include "extract/ppt_reader.h"
#include "extract/text_sink.h"
#include "extract/xls_reader.h"
#include "extract/zip.h"

#include "qx/platform/codepage.h"

#include <cstring>
#include <string>
#include <string_view>

namespace qx::extract {

namespace {

constexpr std::uint64_t sniffSize = 2048;
constexpr std::uint64_t wholeTextLimit = 0x4000000;

} // namespace

Status extractText(Source& source, const ExtractOptions& options, ExtractResult& result)
{
    result.clear();
    TextSink sink(result, options.textLimit);
    const std::uint32_t codePage = options.codePage ? options.codePage : platform::ansiCodePage();

    char sniff[sniffSize];
    const std::size_t n = static_cast<std::size_t>(source.read(0, sniff, sniffSize));
    const std::string_view head(sniff, n);
    // Stays so when no branch fits, for instance for a compound file with none of the streams
    // named below.
    Status status = Status::Unsupported;

    if (head.starts_with("PK\x03\x04")) {
        // A package's text may reach the limit from a small file; room for it
        // made at once is never copied while it grows (untouched pages cost
        // nothing).
        result.text.reserve(static_cast<std::size_t>(std::min(options.textLimit, options.zipBudget)));
        Zip zip(source, options.zipBudget);
        status = zip.ok() ? readOoxml(zip, sink, result) : Status::Damaged;
    } else if (hasOleSignature(head)) {
        // Encryption is tested before the document streams, so a file with an EncryptedPackage
        // stream goes to no reader.
        CompoundFile file(source);
        if (!file.ok())
            status = Status::Damaged;
        else if (file.exists(u"EncryptedPackage"))
            status = Status::Encrypted;
        else if (file.exists(u"WordDocument"))
            status = readDoc(file, sink);
        else if (file.exists(u"Workbook") || file.exists(u"Book"))
            status = readXls(file, sink, codePage);
        else if (file.exists(u"PowerPoint Document"))
            status = readPpt(file, sink);
    } else if (head.substr(0, 1024).size() >= 5 && head.substr(0, 1024).find("%PDF-") != std::string_view::npos) {
        status = readPdf(source, sink);
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")
        || head.find('\0') == std::string_view::npos) {
        // UTF-16 text is full of zero bytes, so its byte order mark admits it here; without a
        // mark, a zero byte in the head rules text out. Bytes beyond wholeTextLimit are not read.
        std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), wholeTextLimit)), '\0');
        bytes.resize(static_cast<std::size_t>(source.read(0, bytes.data(), bytes.size())));
        // Text rarely outgrows its document; room made at once is never copied.
        result.text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(options.textLimit, bytes.size() + 1)));
        status = looksLikeHtml(bytes) ? htmlToText(bytes, sink, codePage) : plainText(bytes, sink, codePage);
    }
    sink.finish();

    // Gathered text outweighs a failure: a document that turns out damaged halfway still counts as
    // Done.
    if (!result.text.empty())
        return Status::Done;
    if (status == Status::Done)
        return Status::NoText;
    // Drops spans and strings that a failed reader may have left.
    result.clear();
    return status;
}

} // namespace qx::extract

/*
 * Builds test documents in memory and runs the extractor over them. The three Office builders
 * collect parts as XML text, add the content types and relationships that link them, and hand the
 * list to makeZip, which writes it through libzip. Very large documents take another way:
 * deflatedPart compresses a chunk once and repeats the compressed bytes, and zipOfDeflated writes
 * the ZIP records by hand around them. XML passed in by callers is inserted without escaping, so
 * it must already be well formed.
 */
#include "tests/extract/test_support.h"

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace qx::extract::test {

// Throws if the archive can't be opened or written, or if a part can't be added; a second part
// with the same name counts as the latter, since overwriting isn't asked for.
std::string makeZip(const std::vector<Part>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source failed");
    // The archive takes over the source and zip_close drops that reference. The extra one taken
    // here keeps the buffer alive so that the finished bytes can be read back, and zip_source_free
    // at the end releases it.
    zip_source_keep(buffer);
    for (const Part& part : parts) {
        // The last argument 0 leaves the content with the caller: libzip keeps a pointer to it and
        // reads it in zip_close. The parts must therefore stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, index, part.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
    // zip_close has written the archive into the buffer. Its size comes from seeking to the end
    // and asking for the position, and the second seek goes back so that the read starts at the
    // first byte.
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string out(static_cast<std::size_t>(size), '\0');
    zip_source_read(buffer, out.data(), size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

namespace {

// Ends with the Relationships element still open; whoever uses it must add the closing tag.
const std::string relsHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
const std::string officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const std::string relBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// `type` is just the last piece of the relationship type, such as "worksheet", and is appended to
// relBase. `target` is relative to the folder of the part that owns the relationships.
std::string rel(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + relBase + type + "\" Target=\"" + target + "\"/>";
}

// "[Content_Types].xml": the standard defaults and one override per named part.
Part contentTypes(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::string types
        = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
          R"(<Default Extension="xml" ContentType="application/xml"/>)";
    // Part names come without the leading slash and types without their common ends:
    // "spreadsheetml.worksheet" becomes
    // "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml".
    for (const auto& [part, type] : overrides)
        types += "<Override PartName=\"/" + part + "\" ContentType=\"application/vnd.openxmlformats-officedocument."
            + type + "+xml\"/>";
    return {"[Content_Types].xml", types + "</Types>"};
}

std::string packageRels(const std::string& main)
{
    return relsHead + "<Relationship Id=\"rId1\" Type=\"" + officeDocument + "\" Target=\"" + main
        + "\"/></Relationships>";
}

} // namespace

std::string makeDocx(const std::string& body, const std::vector<Part>& extra, const std::string& rels)
{
    std::vector<Part> parts = {
        contentTypes({{"word/document.xml", "wordprocessingml.document.main"}}),
        {"_rels/.rels", packageRels("word/document.xml")},
        {"word/document.xml",
            R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
            R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>)"
                + body + "</w:body></w:document>"},
    };
    if (!rels.empty())
        parts.push_back({"word/_rels/document.xml.rels", relsHead + rels + "</Relationships>"});
    // Extra parts go in after the standard ones and get no override of their own. One that reuses
    // a standard name makes makeZip throw rather than replacing it.
    parts.insert(parts.end(), extra.begin(), extra.end());
    return makeZip(parts);
}

std::string makeXlsx(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& sharedStrings)
{
    std::string workbook
        = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    std::string rels = relsHead;
    std::vector<std::pair<std::string, std::string>> types = {{"xl/workbook.xml", "spreadsheetml.sheet.main"}};
    std::vector<Part> parts = {{"_rels/.rels", packageRels("xl/workbook.xml")}};
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string id = "rId" + std::to_string(i + 1);
        std::string file = "sheet" + std::to_string(i + 1) + ".xml";
        workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id
            + "\"/>";
        rels += rel(id, "worksheet", "worksheets/" + file);
        // A sheet with empty content is still listed in the workbook and its relationships but
        // gets no part, which gives a document whose link leads nowhere.
        if (!sheets[i].second.empty()) {
            types.emplace_back("xl/worksheets/" + file, "spreadsheetml.worksheet");
            parts.push_back({"xl/worksheets/" + file,
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                    + sheets[i].second + "</sheetData></worksheet>"});
        }
    }
    workbook += "</sheets></workbook>";
    if (!sharedStrings.empty()) {
        types.emplace_back("xl/sharedStrings.xml", "spreadsheetml.sharedStrings");
        // "rIdS" can't clash with the sheets' ids, which are rId1, rId2 and so on.
        rels += rel("rIdS", "sharedStrings", "sharedStrings.xml");
        parts.push_back({"xl/sharedStrings.xml",
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sharedStrings + "</sst>"});
    }
    rels += "</Relationships>";
    // The types are known only after the loop over the sheets, so this part is inserted at the
    // front at the end.
    parts.insert(parts.begin(), contentTypes(types));
    parts.push_back({"xl/workbook.xml", workbook});
    parts.push_back({"xl/_rels/workbook.xml.rels", rels});
    return makeZip(parts);
}

std::string makePptx(const std::vector<std::string>& slides, const std::vector<std::string>& notes)
{
    std::string presentation
        = R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><p:sldIdLst>)";
    std::string rels = relsHead;
    std::vector<Part> parts = {contentTypes({{"ppt/presentation.xml", "presentationml.presentation.main"}}),
        {"_rels/.rels", packageRels("ppt/presentation.xml")}};
    for (std::size_t i = 0; i < slides.size(); ++i) {
        std::string id = "rId" + std::to_string(i + 1);
        std::string file = "slide" + std::to_string(i + 1) + ".xml";
        // The r:id, not the number, ties the entry to its slide file: the first slide has id 256
        // and r:id "rId1", which the relationships map to slides/slide1.xml.
        presentation += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels += rel(id, "slide", "slides/" + file);
        if (!slides[i].empty())
            parts.push_back({"ppt/slides/" + file,
                R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree>)" + slides[i] + "</p:spTree></p:cSld></p:sld>"});
        // notes[i] belongs to slides[i]. The list may be shorter than the slides, an empty string
        // means no notes, and entries past the last slide are ignored. The target starts with
        // "../" because it is resolved from ppt/slides.
        if (i < notes.size() && !notes[i].empty()) {
            std::string notesFile = "notesSlide" + std::to_string(i + 1) + ".xml";
            parts.push_back({"ppt/slides/_rels/" + file + ".rels",
                relsHead + rel("rId1", "notesSlide", "../notesSlides/" + notesFile) + "</Relationships>"});
            parts.push_back(
                {"ppt/notesSlides/" + notesFile, R"(<p:notes xmlns:p="p" xmlns:a="a">)" + notes[i] + "</p:notes>"});
        }
    }
    presentation += "</p:sldIdLst></p:presentation>";
    parts.push_back({"ppt/presentation.xml", presentation});
    parts.push_back({"ppt/_rels/presentation.xml.rels", rels + "</Relationships>"});
    return makeZip(parts);
}

namespace {

// `crc` and `size` describe the inflated bytes, while the compressed size is taken from `data`
// itself.
struct RawPart {
    std::string name;
    std::string data; // raw deflate
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Writes the low `bytes` bytes, lowest first, and drops higher bits silently: 0x04034b50 in 4
// bytes becomes 50 4B 03 04. `bytes` may be at most 8.
void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A ZIP archive of deflated parts (sizes below 4 GiB).
std::string zipOfDeflated(const std::vector<RawPart>& parts)
{
    std::string out, directory;
    for (const RawPart& part : parts) {
        // Taken before the local header is appended, because the central entry must point at that
        // header's first byte.
        const std::uint64_t offset = out.size();
        // Writes both kinds of header, as their middle fields are the same. The central one has an
        // extra version field after the signature, and comment length, disk, attributes and offset
        // before the name.
        const auto header = [&](std::string& to, bool central) {
            putLe(to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                putLe(to, 20, 2);
            putLe(to, 20, 2);
            putLe(to, 0, 2);
            putLe(to, 8, 2);
            putLe(to, 0, 4);
            putLe(to, part.crc, 4);
            putLe(to, part.data.size(), 4);
            putLe(to, part.size, 4);
            putLe(to, part.name.size(), 2);
            putLe(to, 0, 2);
            if (central) {
                putLe(to, 0, 2);
                putLe(to, 0, 2);
                putLe(to, 0, 2);
                putLe(to, 0, 4);
                putLe(to, offset, 4);
            }
            to += part.name;
        };
        header(out, false);
        out += part.data;
        header(directory, true);
    }
    // The end record needs the place where the directory starts, so this is read before the
    // directory is appended.
    const std::uint64_t directoryOffset = out.size();
    out += directory;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    putLe(out, parts.size(), 2);
    putLe(out, parts.size(), 2);
    putLe(out, directory.size(), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

// Raw deflate of `input` ending on a full flush, so the bytes can follow any
// earlier flushed block and repeat.
std::string deflateFlushed(z_stream& z, const std::string& input, int flush)
{
    std::string out;
    // zlib declares next_in without const, although deflate only reads from it. The stream `z`
    // carries over from call to call, so the pieces must be passed in the order they have in the
    // part.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    // A full buffer may mean that output is still waiting, so deflate is called again with the
    // same flush until it leaves room.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    return out;
}

RawPart deflatedPart(const std::string& name, const std::string& head, const std::string& chunk, std::size_t repeats,
    const std::string& tail)
{
    z_stream z{};
    // Negative window bits ask for raw deflate without the zlib header and checksum, the form a
    // ZIP entry holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    RawPart part{name, deflateFlushed(z, head, Z_FULL_FLUSH), 0, 0};
    // The full flush after `head` makes zlib forget the earlier text, so this block refers to
    // nothing before itself, and its own flush ends it on a byte boundary. Without either, the
    // copies would not inflate to the same chunk. The tail finishes the stream after the last
    // copy.
    const std::string block = deflateFlushed(z, chunk, Z_FULL_FLUSH);
    for (std::size_t i = 0; i < repeats; ++i)
        part.data += block;
    part.data += deflateFlushed(z, tail, Z_FINISH);
    deflateEnd(&z);
    const auto crcOf = [](const std::string& s) {
        return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    };
    uLong crc = crcOf(head);
    const uLong chunkCrc = crcOf(chunk);
    // crc32_combine joins two checksums given the length of the second piece, so the repeated text
    // never has to exist in memory. The order must match the data: head, copies, tail.
    for (std::size_t i = 0; i < repeats; ++i)
        crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(chunk.size()));
    crc = crc32_combine(crc, crcOf(tail), static_cast<z_off_t>(tail.size()));
    part.crc = static_cast<std::uint32_t>(crc);
    part.size = head.size() + std::uint64_t(chunk.size()) * repeats + tail.size();
    return part;
}

} // namespace

std::string makeRepeatedDocx(const std::string& chunk, std::size_t repeats)
{
    const std::string head
        = R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
          R"(<w:body><w:p><w:r><w:t>)";
    const std::string tail = "</w:t></w:r></w:p></w:body></w:document>";
    const Part types = contentTypes({{"word/document.xml", "wordprocessingml.document.main"}});
    // The two small parts pass all their text as the head, with no copies and an empty tail.
    return zipOfDeflated({deflatedPart(types.name, types.content, "", 0, ""),
        deflatedPart("_rels/.rels", packageRels("word/document.xml"), "", 0, ""),
        deflatedPart("word/document.xml", head, chunk, repeats, tail)});
}

// The status is returned next to the result and no failure is raised here, so a test can check
// both, including what a failed run left in the result.
Extracted extractBytes(const std::string& bytes, std::uint64_t limit, std::uint32_t codePage)
{
    BytesSource source(bytes);
    ExtractOptions options;
    options.textLimit = limit;
    options.codePage = codePage;
    Extracted out;
    out.status = extractText(source, options, out.result);
    return out;
}

} // namespace qx::extract::test

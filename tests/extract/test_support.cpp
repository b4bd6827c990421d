#include "tests/extract/test_support.h"

#include <zip.h>

#include <stdexcept>

namespace qx::extract::test {

std::string makeZip(const std::vector<Part>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source failed");
    zip_source_keep(buffer);
    for (const Part& part : parts) {
        zip_source_t* data = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, index, part.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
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

const std::string relsHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
const std::string officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const std::string relBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string rel(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + relBase + type + "\" Target=\"" + target + "\"/>";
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
        {"_rels/.rels", packageRels("word/document.xml")},
        {"word/document.xml",
            R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
            R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>)"
                + body + "</w:body></w:document>"},
    };
    if (!rels.empty())
        parts.push_back({"word/_rels/document.xml.rels", relsHead + rels + "</Relationships>"});
    parts.insert(parts.end(), extra.begin(), extra.end());
    return makeZip(parts);
}

std::string makeXlsx(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& sharedStrings)
{
    std::string workbook
        = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    std::string rels = relsHead;
    std::vector<Part> parts = {{"_rels/.rels", packageRels("xl/workbook.xml")}};
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string id = "rId" + std::to_string(i + 1);
        std::string file = "sheet" + std::to_string(i + 1) + ".xml";
        workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id
            + "\"/>";
        rels += rel(id, "worksheet", "worksheets/" + file);
        if (!sheets[i].second.empty())
            parts.push_back({"xl/worksheets/" + file,
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                    + sheets[i].second + "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    if (!sharedStrings.empty()) {
        rels += rel("rIdS", "sharedStrings", "sharedStrings.xml");
        parts.push_back({"xl/sharedStrings.xml",
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sharedStrings + "</sst>"});
    }
    rels += "</Relationships>";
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
    std::vector<Part> parts = {{"_rels/.rels", packageRels("ppt/presentation.xml")}};
    for (std::size_t i = 0; i < slides.size(); ++i) {
        std::string id = "rId" + std::to_string(i + 1);
        std::string file = "slide" + std::to_string(i + 1) + ".xml";
        presentation += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels += rel(id, "slide", "slides/" + file);
        if (!slides[i].empty())
            parts.push_back({"ppt/slides/" + file,
                R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree>)" + slides[i] + "</p:spTree></p:cSld></p:sld>"});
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

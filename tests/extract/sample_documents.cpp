/*
 * Puts together one small sample per document kind and returns them as pairs of a kind name and
 * the file's bytes. The packaged and compound formats go through the shared builders, the
 * Photoshop sample is written field by field in psd(), and the markup and text samples are
 * literals.
 */
#include "tests/extract/sample_documents.h"

#include "tests/extract/compound_builder.h"
#include "tests/extract/test_support.h"

namespace qx::extract::test {

namespace {

std::string psd()
{
    std::string out = "8BPS" + bigEndian(1, 2) + std::string(6, '\0') + bigEndian(3, 2) + bigEndian(4, 4)
        + bigEndian(4, 4) + bigEndian(8, 2) + bigEndian(3, 2);
    out += bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(1, 2);
    std::string table, data;
    for (int plane = 0; plane < 3; ++plane)
        for (int row = 0; row < 4; ++row) {
            // 0xFD is -3 as a signed byte, which in PackBits repeats the next byte 1 + 3 = 4
            // times, just the row width. Each row is thus 2 packed bytes of one value, such as 83
            // for plane 2, row 3.
            std::string packed = std::string(1, '\xFD') + static_cast<char>(plane * 40 + row);
            table += bigEndian(packed.size(), 2);
            data += packed;
        }
    return out + table + data;
}

} // namespace

std::vector<std::pair<std::string, std::string>> sampleDocuments()
{
    auto chars = [](const std::u16string& text) {
        std::string body;
        for (char16_t c : text)
            body += le16s(c);
        return pptRecord(4000, body);
    };
    std::string slides = pptRecord(4080, pptRecord(1011, std::string(20, '\0')) + chars(u"slide\rtext"), true);
    // The text sample passes explicit lengths because its UTF-16LE bytes contain zeros that would
    // end a plain literal. The last two bytes of the HTML body are one character in the charset
    // its meta tag names, and are not valid UTF-8.
    return {
        {"docx",
            makeDocx(
                "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/><w:t>two</w:t></w:r></w:p>")},
        {"xlsx",
            makeXlsx({{"S", "<row r=\"2\"><c t=\"s\"><v>0</v></c><c><v>4</v></c></row>"}}, "<si><t>shared</t></si>")},
        {"pptx", makePptx({"<a:t>first</a:t>", "<a:t>second</a:t>"}, {"<a:t>note</a:t>"})},
        {"doc", makeDoc({{u"Word \x13 HYPERLINK x \x14link\x15 text\r", false}, {u"8-bit \x80\r", true}})},
        {"xls",
            makeXls({{"Sheet", {{0x0204, le16s(0) + le16s(0) + le16s(15) + le16s(2) + std::string(1, '\0') + "hi"}}}},
                {"a", "b"})},
        {"ppt", makeCompoundFile({{u"PowerPoint Document", pptRecord(1000, slides, true)}})},
        {"psd", psd()},
        {"html",
            "<!DOCTYPE html><html><head><meta charset=gbk><style>x{}</style></head><body><p>a&amp;b</p>"
            "<table><tr><td>1</td><td>2</td></tr></table><script>x</script>\xD6\xD0</body></html>"},
        {"xml", "<?xml version=\"1.0\"?><Workbook><Worksheet><Row><Cell>c</Cell></Row></Worksheet></Workbook>"},
        {"txt", std::string("\xFF\xFE", 2) + std::string("t\0e\0x\0t\0\n\0", 10)},
    };
}

} // namespace qx::extract::test

#pragma once

#include <string>
#include <vector>

namespace qx::extract::test {

// A page of a PDF the tests write: its size in points and its content stream.
struct PdfPage {
    double width = 612;
    double height = 792;
    std::string content;
};

// The standard security handler (revision 3, 128-bit RC4); an empty user
// password opens the document without asking.
struct PdfPasswords {
    std::string user;
    std::string owner;
};

// A complete PDF with one Helvetica font (/F1) and a correct cross-reference table.
std::string makePdf(const std::vector<PdfPage>& pages);
std::string makeEncryptedPdf(const std::vector<PdfPage>& pages, const PdfPasswords& passwords);

// Content that writes `lines` in 12-point Helvetica from (x, y), 14 points apart.
std::string pdfTextLines(const std::vector<std::string>& lines, double x = 72, double y = 720);

// Content that fills a rectangle given from the page's top left, in an RGB colour of 0..1.
std::string pdfFilledBox(double pageHeight, double left, double top, double width, double height, double red = 0,
    double green = 0, double blue = 0);

} // namespace qx::extract::test

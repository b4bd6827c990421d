#pragma once

#include <QImage>

#include <cstdint>

// An integer hash that spreads every input bit over the result: the page's and the
// tests' pseudo-random ink.
std::uint32_t pixelHash(std::uint32_t x);

// A made-up scrolling page for the stitcher's tests: lines of "words" (blocks of
// ink whose pattern changes from row to row), a picture region, and a window
// frame with a fixed header and footer bar around the scrolled view.
class SyntheticPage {
public:
    static constexpr int width = 320;
    static constexpr int viewHeight = 240;
    static constexpr int header = 30;
    static constexpr int footer = 20;
    static constexpr int contentRows = viewHeight - header - footer;

    explicit SyntheticPage(int pageRows);

    int rows() const { return m_page.height(); }
    // The window showing page rows from `offset` on.
    QImage frame(int offset) const;
    // What a perfect stitch of views from `from` to `to` looks like: header, page rows, footer.
    QImage expected(int from, int to) const;

private:
    QImage m_page;
    QImage m_header;
    QImage m_footer;
};

// The clothesline check's figures ("performance.txt") with a FIFO or a link to
// a file of the test's own on a full disk in their place: written whole in its
// place, and the check ends.

#include "tests/capture/preview/check_outputs.h"

using namespace check_outputs;

TEST(LineOutputs, TheFiguresTakeThePlaceOfWhatStandsThereAndTheCheckEnds)
{
    const auto figures = [](const fs::path& folder) {
        return qx::testhost::readFile(folder / "performance.txt").starts_with("before the line: commit ");
    };
    const Case cases[] = {
        {"in a FIFO", {"--preview-capture-tools", "", "--line"}, {{"performance.txt", Obstacle::Fifo}}, 240s, {},
            figures, {0, 4}},
        {"through a link", {"--preview-capture-tools", "", "--line"},
            {{"performance.txt", Obstacle::LinkOntoAFullDisk}}, 240s, {}, figures, {0, 4}},
    };
    const qx::testhost::HostFolder host;
    for (const Case& c : cases)
        expectTheCheckEndsWithItsOutputsWhole(host, c);
}

// Whole screens drawn from seeds (bench/ocr/generated_screens.h) read with
// the float reading model and with the 8-bit one (computed exactly in float
// where the processor has no VNNI): the copied rows are the same.
#include "capture/ocr/engine.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"
#include "generated_screens.h"
#include "ocr_fixture.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

class ScreenForms : public testing::TestWithParam<int> { };

QStringList rowsRead(Engine& engine, const QImage& picture)
{
    QList<Line> lines;
    QString error;
    EXPECT_TRUE(readPicture(engine, picture, lines, false, &error)) << error.toStdString();
    return lineTexts(lines);
}

// Seeds whose rows the forms read apart. Of the held-out half: a word gap one
// output step wide, where the space and the letter before it share the step
// (menu 17); a space after a full-width comma that won two steps, each by
// little (menu 37); a space between a year and 年 whose value the two forms
// put on either side of its threshold, e^0.9 apart (columns 39). Of later
// seeds, short pieces the 8-bit form read sure where the float one was not:
// the space in 2 KB (windows 2160), 时 of a two-character word padded wide
// (sidebar 2336), the space in If the (menu 2502).
TEST_P(ScreenForms, BothFormsCopyTheSameRows)
{
    test::ComponentsFolder folder;
    QString error;
    const std::unique_ptr<Engine> floats = loadEngine(folder.path(), 2, &error, ModelForm::Float);
    ASSERT_NE(floats, nullptr) << error.toStdString();
    const std::unique_ptr<Engine> eightBit = loadEngine(folder.path(), 2, &error, ModelForm::EightBit);
    ASSERT_NE(eightBit, nullptr) << error.toStdString();
    eightBit->awaitReader();
    ASSERT_EQ(eightBit->readerForm, ModelForm::EightBit);

    test::ensureApplication();
    const bench::ocr::GeneratedScreen screen = bench::ocr::generatedScreen(GetParam());
    EXPECT_EQ(rowsRead(*floats, screen.shot.picture), rowsRead(*eightBit, screen.shot.picture));
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ScreenForms, ::testing::Values(17, 37, 39, 2160, 2336, 2502), [](const testing::TestParamInfo<int>& seed) {
        return bench::ocr::kindName(bench::ocr::ScreenKind(seed.param % bench::ocr::screenKinds)).toStdString()
            + std::to_string(seed.param);
    });

} // namespace
} // namespace qx::capture::ocr

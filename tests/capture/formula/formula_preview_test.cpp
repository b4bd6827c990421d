#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qx::testhost;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct CheckRun {
    int code;
    std::string log;
};

// The check as the launcher runs it.
CheckRun runFormulaCheck(const HostFolder& host, const std::string& folder, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments = {"--preview-formula", folder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
    process.closeInput();
    const int code = process.waitExit(120s).value_or(-1);
    return {code, fs::exists(folder + "/preview.log") ? readFile(folder + "/preview.log") : std::string()};
}

std::vector<std::string> withStandInModel()
{
    const std::string models = std::getenv("QX_TEST_FORMULA_MODELS");
    const std::string runtime = std::string(std::getenv("QX_TEST_OCR_FIXTURE")) + "/components/ppocr-v6-ort1.30.0-x64";
    return {"--components", models + "/sample", "--ocr-dir", runtime};
}

void expectLines(const CheckRun& run, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(run.log.find("FAIL"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("WARNING"), std::string::npos) << run.log;
}

void expectPictures(const std::string& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        EXPECT_TRUE(fs::exists(folder + "/formula-" + name + ".png")) << name;
}

} // namespace

TEST(FormulaCheck, WithoutAModelChecksTheDownloadStatesAndTheCopyFormats)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runFormulaCheck(host, out / "plain");
    EXPECT_EQ(run.code, 0) << run.log;
    expectLines(run,
        {"missing: ok", "downloading: ok", "failed: ok",
            "no model under --components with ONNX Runtime in --ocr-dir: the reading is not checked",
            "copy latex, drawn ", "copy markdown, drawn ", "copy typst, drawn ", "copy word, drawn ",
            "copy what cannot be drawn: no picture: ok", "0 warning(s)"});
    expectPictures(out / "plain", {"missing", "downloading", "failed", "look"});
    EXPECT_FALSE(fs::exists(out / "plain/formula-ready.png"));
}

// The panel through a real reading with the stand-in model, once in each style
// and once dark; the pictures are kept for review.
TEST(FormulaCheck, WithTheStandInModelReadsTheSampleAndCopiesItInEveryFormatInEachStyle)
{
    HostFolder host;
    TempFolder out;
    const fs::path review = fs::path(binDir()) / "../tests/review/formula";
    fs::create_directories(review);
    struct Look {
        const char* style;
        bool dark;
    };
    for (const Look look : {Look{"fluent", false}, Look{"brand", false}, Look{"liquid", false}, Look{"tactile", false},
             Look{"fluent", true}}) {
        const std::string name = std::string(look.style) + (look.dark ? "-dark" : "");
        const char* style = name.c_str();
        const std::string folder = out / name;
        std::vector<std::string> arguments = withStandInModel();
        arguments.insert(arguments.end(), {"--style", look.style});
        if (look.dark)
            arguments.push_back("--dark");
        const CheckRun run = runFormulaCheck(host, folder, arguments);
        EXPECT_EQ(run.code, 0) << style << "\n" << run.log;
        expectLines(run,
            {"missing: ok", "downloading: ok", "failed: ok", "reading starts: ok",
                "read: x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a} (unsure no) -> ok",
                "copy markdown: $$ x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a} $$, drawn ",
                "copy typst: $ x = (-b plus.minus sqrt(b^2 - 4 a c))/(2 a) $, drawn ",
                "copy latex: x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}, drawn ", "copy word: <math",
                "broken: Extra close brace or missing open brace -> ok", "none: 图中没有找到公式。 -> ok",
                "0 warning(s)"});
        expectPictures(
            folder, {"missing", "downloading", "failed", "reading", "ready", "word", "broken", "none", "look"});
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".png")
                fs::copy_file(entry.path(), review / (std::string(style) + "-" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
}

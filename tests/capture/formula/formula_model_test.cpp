#include "capture/formula/formula_model.h"
#include "capture/formula/formula_tokenizer.h"
#include "capture/ocr/ort_runtime.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qx::capture::formula {
namespace {

// The stand-in models' logits (make_formula_models.py): one peak of 5 among 120.
constexpr double peak = 5.0;
constexpr int logitCount = 120;

// Log of the softmax probability of a top id when `peaks` ids share the largest logit and the
// others are 0. One peak gives 1 / (1 + 119 * e^-5), about 0.555; two give 1 / (2 + 118 * e^-5),
// about 0.358 each.
double stepLogProbability(int peaks = 1)
{
    return -std::log(peaks + (logitCount - peaks) * std::exp(-peak));
}

QString runtimeFolder()
{
    return qEnvironmentVariable("QX_TEST_OCR_FIXTURE") + "/components/ppocr-v6-ort1.30.0-x64";
}

QString component(const char* name)
{
    return qEnvironmentVariable("QX_TEST_FORMULA_MODELS") + "/" + name;
}

// A black bar on white is enough: the picture only has to contain ink so that decoding does not
// stop at the blank check.
QImage formulaPicture()
{
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(20, 10, 70, 18, Qt::black);
    return picture;
}

// Returns null after a recorded failure, so callers must check the pointer before they use it.
std::unique_ptr<Model> load(const char* name)
{
    QString error;
    auto model = loadModel(runtimeFolder(), component(name), 1, &error);
    EXPECT_TRUE(model) << error.toStdString();
    return model;
}

struct Decoded {
    std::optional<Result> result;
    QString error;
};

// When the model does not load, both the result and the error stay empty; load() has already
// reported the reason.
Decoded decodeWith(const char* name, bool cancelled = false)
{
    auto model = load(name);
    if (!model)
        return {};
    std::atomic_bool cancel{cancelled};
    Decoded decoded;
    decoded.result = decode(*model, formulaPicture(), cancel, &decoded.error);
    return decoded;
}

TEST(FormulaDecode, FollowsTheModelToItsEnd)
{
    // The repeat rows sit on both sides of the limit. repeat23 gives 23 ids and then the end
    // token, so it is kept whole after 24 steps. repeat24 reaches 24 equal ids, is cut short and
    // keeps one x. block2 stops after 12 pairs and block5 after 6 blocks of five, each keeping a
    // single block.
    const struct {
        const char* component;
        QString latex;
        bool cutShort;
        int steps; // decoder runs, the end token's included
        int ties; // steps whose largest logit is shared by two ids
    } cases[] = {
        // Leading space trimmed, UTF-8 bytes joined, the id outside the vocabulary skipped, the first of a tie taken.
        {"plain", QString::fromUtf8("x =+\u03b11"), false, 8, 1},
        {"end_first", "", false, 1, 0},
        {"repeat23", QString(23, 'x'), false, 24, 0},
        {"repeat24", "x", true, 24, 0},
        {"block2", "x+", true, 24, 0},
        {"block5", "x+1y =", true, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        const Decoded decoded = decodeWith(c.component);
        ASSERT_TRUE(decoded.result) << decoded.error.toStdString();
        EXPECT_EQ(decoded.result->latex.toStdString(), c.latex.toStdString());
        EXPECT_EQ(decoded.result->cutShort, c.cutShort);
        // The score is the geometric mean of the chosen ids' probabilities over every step,
        // including the end token and the ids later cut from the text. For "plain" that is seven
        // steps with one peak and one step with two.
        const double sum = (c.steps - c.ties) * stepLogProbability() + c.ties * stepLogProbability(2);
        EXPECT_NEAR(decoded.result->score, std::exp(sum / c.steps), 1e-9);
    }
}

TEST(FormulaDecode, StopsAtFourHundredIds)
{
    // This output runs through 105 different ids before it starts over, so the repeat check does
    // not end it and the limit on ids has to.
    const Decoded decoded = decodeWith("endless");
    ASSERT_TRUE(decoded.result) << decoded.error.toStdString();
    EXPECT_TRUE(decoded.result->cutShort);
    // Ids 5 + (t % 105) for t = 0..399: the last one is 89.
    EXPECT_TRUE(decoded.result->latex.startsWith(QString::fromUtf8("x+1y =\u03b1 t12t13")))
        << decoded.result->latex.toStdString();
    EXPECT_TRUE(decoded.result->latex.endsWith("t88t89"));
    EXPECT_EQ(decoded.result->latex.count("t104"), 3); // t = 99, 204, 309
    EXPECT_NEAR(decoded.result->score, std::exp(stepLogProbability()), 1e-9);
}

TEST(FormulaDecode, BlankPicturesAndCancelling)
{
    auto model = load("plain");
    ASSERT_TRUE(model);
    std::atomic_bool cancel{false};
    QString error;
    QImage blank(60, 30, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A null picture is treated like a blank one: a valid empty result with score 0, not an error.
    for (const QImage& picture : {blank, QImage()}) {
        const auto result = decode(*model, picture, cancel, &error);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->latex.isEmpty());
        EXPECT_EQ(result->score, 0.0);
        EXPECT_FALSE(result->cutShort);
    }

    cancel = true; // as if set while the encoder ran
    // Cancelling gives no result at all, which tells it apart from the empty result of a blank
    // picture.
    EXPECT_FALSE(decode(*model, formulaPicture(), cancel, &error));
    EXPECT_EQ(error, "cancelled");

    cancel = false; // the model stays usable
    const auto again = decode(*model, formulaPicture(), cancel, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->latex, QString::fromUtf8("x =+\u03b11"));
}

TEST(FormulaDecode, LogitsOfAnotherShapeFailWithoutReading)
{
    // Wrong rank, wrong row count and wrong element type must all be refused by the same check,
    // before any value is read as a float.
    for (const char* name : {"rank2", "one_row", "double_logits"}) {
        SCOPED_TRACE(name);
        const Decoded decoded = decodeWith(name);
        EXPECT_FALSE(decoded.result);
        EXPECT_EQ(decoded.error, "the decoder's logits are not floats shaped 1 x n x V");
    }
}

TEST(FormulaModelLoad, NamesWhatIsMissing)
{
    QString error;
    // An empty folder name stands for a component that is not installed. The runtime and the model
    // have separate messages, so the caller can tell which one is absent.
    EXPECT_FALSE(loadModel({}, component("plain"), 1, &error));
    EXPECT_EQ(error, "the text recognition files are missing");
    EXPECT_FALSE(loadModel(runtimeFolder(), {}, 1, &error));
    EXPECT_EQ(error, "the formula model is missing");
    for (const char* name : {"wrong_names", "three_inputs"}) {
        EXPECT_FALSE(loadModel(runtimeFolder(), component(name), 1, &error)) << name;
        EXPECT_EQ(error, "the decoder does not take input_ids and encoder_hidden_states alone");
    }
    // The folder exists but is empty, and the tokenizer is the file named in the error.
    QTemporaryDir empty;
    EXPECT_FALSE(loadModel(runtimeFolder(), empty.path(), 1, &error));
    EXPECT_EQ(error, "tokenizer.json did not open");

    const auto model = load("plain");
    ASSERT_TRUE(model);
    // The input and output names are read from the networks at load time and used for the later
    // runs.
    EXPECT_EQ(model->decoderIds, "input_ids");
    EXPECT_EQ(model->decoderStates, "encoder_hidden_states");
    EXPECT_EQ(model->encoderInput, "pixel_values");
    EXPECT_EQ(model->encoderOutput, "last_hidden_state");
    EXPECT_EQ(model->decoderOutput, "logits");
    ASSERT_EQ(model->vocabulary.size(), 110u);
    // Ids 0 to 4 are special and hold no bytes. The other entries are decoded bytes, so id 9
    // begins with a real space and id 10 is the two-byte UTF-8 form of alpha.
    EXPECT_TRUE(model->vocabulary[1].isEmpty());
    EXPECT_EQ(model->vocabulary[9], " =");
    EXPECT_EQ(model->vocabulary[10], "\xCE\xB1");
}

// Linux lists one folder per thread of the process here; on a system without /proc the count is 0.
size_t processThreads()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Text recognition may have made the process's runtime environment first,
// with its own thread count: the model still runs on the threads it asks for.
TEST(FormulaModelLoad, RunsOnItsOwnThreadsBesideAnEnvironmentMadeBefore)
{
    ASSERT_TRUE(ocr::OrtRuntime::load(runtimeFolder()));
    // Held until the test ends, so the environment exists before the model and outlives it.
    const ocr::OrtPtr<OrtEnv> recognition = ocr::setupEnvironment(1);
    // Counted after the environment is made, so any threads it started belong to the baseline.
    const size_t before = processThreads();
    {
        QString error;
        const auto model = loadModel(runtimeFolder(), component("plain"), 3, &error);
        ASSERT_TRUE(model) << error.toStdString();
        // Its encoder and its decoder: two threads each beside the caller.
        EXPECT_EQ(processThreads(), before + 4);
        std::atomic_bool cancel{false};
        const auto result = decode(*model, formulaPicture(), cancel, &error);
        ASSERT_TRUE(result) << error.toStdString();
        EXPECT_EQ(result->latex, QString::fromUtf8("x =+\u03b11"));
    }
    // Leaving the scope destroyed the model, and its four worker threads must have ended with it.
    EXPECT_EQ(processThreads(), before);
}

// The tail is every copy but the first, so 24 times one id gives 23 and six blocks of five give
// 25, with the two ids in front left alone. The cases at the edge show that 24 ids in a row are
// needed for short blocks, that five copies of a block of five are too few, and that a block of 13
// is not found even with 7 copies.
TEST(RepeatedTail, TakesTheFirstBlockLengthThatRepeatsOften)
{
    const auto ids = [](std::initializer_list<std::int64_t> block, int copies, std::vector<std::int64_t> head = {}) {
        for (int i = 0; i < copies; ++i)
            head.insert(head.end(), block);
        return head;
    };
    const struct {
        std::vector<std::int64_t> generated;
        std::size_t tail;
    } cases[] = {
        {ids({7}, 24), 23},
        {ids({7}, 23), 0},
        {ids({7, 8}, 12), 22},
        {ids({7, 8}, 11), 0},
        {ids({7, 8, 9}, 8), 21},
        {ids({1, 2, 3, 4, 5}, 6, {9, 9}), 25},
        {ids({1, 2, 3, 4, 5}, 5), 0},
        {ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6), 60},
        {ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 7), 0},
        {{}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repeatedTail(c.generated), c.tail) << c.generated.size();
}

// Filler ids start at 10, right after the ten entries of the base vocabulary: 90 fillers give ids
// 0 to 99 without a gap, while 89 leave id 99 free for one extra entry.
void writeTokenizer(const QString& path, const QByteArray& vocab, int filler)
{
    QByteArray entries = vocab;
    for (int i = 0; i < filler; ++i)
        entries += QByteArray(entries.isEmpty() ? "" : ",") + "\"f" + QByteArray::number(i)
            + "\":" + QByteArray::number(10 + i);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"model\":{\"vocab\":{" + entries + "}}}");
}

TEST(FormulaTokenizer, RefusesWhatIsNotAByteVocabulary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tokenizer.json");
    // Ids 0..9 written here, 10 onwards by the filler entries.
    const QByteArray base = "\"a\":0,\"b\":1,\"c\":2,\"d\":3,\"e\":4,\"g\":5,\"h\":6,\"i\":7,\"j\":8,\"k\":9";
    // base.mid(6) drops the six characters of the first entry with its comma, so a replacement for
    // "a" can go in front and the count stays at 100. Valid ids are then 0 to 99, which makes 100
    // the first one out of range. Text above id 4 must use the byte alphabet, which has no plain
    // space and ends at U+0143; U+0144 is one past it.
    const struct {
        const char* name;
        QByteArray vocab;
        int filler;
        const char* error; // nullptr: loads
    } cases[] = {
        {"100 entries", base, 90, nullptr},
        {"99 entries", base, 89, "tokenizer.json has no vocabulary"},
        {"id equal to the count", "\"a\":100," + base.mid(6), 90, "tokenizer.json has a token out of its range"},
        {"negative id", "\"a\":-1," + base.mid(6), 90, "tokenizer.json has a token out of its range"},
        {"id that is not a number", "\"a\":\"0\"," + base.mid(6), 90, "tokenizer.json has a token out of its range"},
        {"fractional id", "\"a\":0.5," + base.mid(6), 90, "tokenizer.json has a token out of its range"},
        {"plain space above id 4", base + ",\"x y\":99", 89, "tokenizer.json has a token that is not bytes"},
        {"character beyond the alphabet", base + ",\"\xC5\x84\":99", 89,
            "tokenizer.json has a token that is not bytes"},
        {"special id with any text",
            "\"a b \xE2\x82\xAC\":3,\"a\":0,\"b\":1,\"c\":2,\"e\":4,\"g\":5,\"h\":6,\"i\":7,\"j\":8,\"k\":9", 90,
            nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTokenizer(path, c.vocab, c.filler);
        try {
            const std::vector<QByteArray> vocabulary = loadTokenizer(path);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(vocabulary.size(), 100u);
            // Id 3 comes back empty whatever its text was, while id 5 is the first one whose bytes
            // are kept.
            EXPECT_TRUE(vocabulary[3].isEmpty());
            EXPECT_EQ(vocabulary[5], "g");
        } catch (const std::runtime_error& failure) {
            ASSERT_NE(c.error, nullptr) << failure.what();
            EXPECT_STREQ(failure.what(), c.error);
        }
    }

    // Text that is not JSON, a model that is no object and a vocabulary that is no object must all
    // end in the same message.
    for (const QByteArray& text :
        {QByteArray("not json"), QByteArray("{\"model\":[]}"), QByteArray("{\"model\":{\"vocab\":3}}")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // The inner handler checks the message and throws again, so that EXPECT_THROW still sees
        // the exception and its type.
        EXPECT_THROW(
            {
                try {
                    loadTokenizer(path);
                } catch (const std::runtime_error& failure) {
                    EXPECT_STREQ(failure.what(), "tokenizer.json has no vocabulary");
                    throw;
                }
            },
            std::runtime_error);
    }
}

// Bytes that print stand for themselves and the other 68 are numbered upwards from U+0100, which
// ends at U+0143. The loop runs a little past that, so a stray extra mapping would show up as a
// byte seen twice.
TEST(FormulaTokenizer, ByteAlphabetCoversEveryByteOnce)
{
    std::vector<int> seen(256, 0);
    for (char32_t c = 0; c < 0x150; ++c) {
        if (const auto byte = byteOfCharacter(c))
            ++seen[static_cast<unsigned char>(*byte)];
    }
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(seen[b], 1) << b;
    EXPECT_EQ(byteOfCharacter(U'!'), '!');
    EXPECT_EQ(byteOfCharacter(0x100), '\0'); // the first byte that does not print
    EXPECT_EQ(byteOfCharacter(0x120), ' ');
    EXPECT_EQ(byteOfCharacter(0x143), '\xAD');
    EXPECT_FALSE(byteOfCharacter(U' '));
    EXPECT_FALSE(byteOfCharacter(0x144));
}

} // namespace
} // namespace qx::capture::formula

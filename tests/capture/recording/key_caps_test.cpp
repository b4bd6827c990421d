/*
 * Follows a key press from the raw number to the drawn cap. `ModifierTracker` and the filter
 * decide what an event means and whether it passes, `CapTrack` merges events into caps, and free
 * functions name, size, draw, place and fade them. Most tests are tables of inputs with worked-out
 * results, since these functions take the time as an argument and need no waiting. Caps and key
 * events count time in ticks, 10,000 to the millisecond, while the tracker is given plain
 * milliseconds. Drawing uses fonts and therefore needs the Qt application to be running.
 */
#include "capture/recording/cap_track.h"
#include "capture/recording/key_caps.h"
#include "capture/recording/key_hooks.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace qx::capture::keycaps;
using qx::capture::recording::KeyEvent;

namespace {

// Filled by position: key 32 takes the first word and mouse keys such as 1 and 6 take theirs from
// the rest, so the order matters.
const Words words{"Space", "Left click", "Right click", "Middle click", "Back button", "Forward button"};

constexpr std::int64_t ms = 10'000;

} // namespace

TEST(KeyCaps, KeyAndModifierNames)
{
    struct Case {
        unsigned key;
        // For keys 186 and 192 the name comes from this character, not from the number alone.
        char16_t oem;
        const char* name;
    };
    const Case cases[] = {
        {'A', 0, "A"},
        {'7', 0, "7"},
        {96, 0, "Num 0"},
        {105, 0, "Num 9"},
        {112, 0, "F1"},
        {135, 0, "F24"},
        {1, 0, "Left click"},
        {6, 0, "Forward button"},
        {32, 0, "Space"},
        {37, 0, "\u2190"},
        {174, 0, "Volume \u2212"},
        {179, 0, "Play/Pause"},
        {186, u';', ";"},
        {192, u'\u00e9', "\u00c9"}, // printed upper-cased
        {186, 0x7F, ""}, // not printable
        {108, 0, ""},
        {17, 0, ""},
        {7, 0, ""},
    };
    // An empty name stands for a key that has none to show, such as a modifier key on its own.
    for (const Case& c : cases)
        EXPECT_EQ(keyName(c.key, c.oem, words), QString::fromUtf8(c.name)) << c.key;
    // The names have a fixed order that is not the order of the bits, which are 1 Ctrl, 2 Shift, 4
    // Alt, 8 Win and 16 AltGr.
    EXPECT_EQ(modifierNames(0x1F), (QStringList{"Win", "Ctrl", "Alt", "AltGr", "Shift"}));
    EXPECT_EQ(modifierNames(3), (QStringList{"Ctrl", "Shift"}));
    EXPECT_TRUE(modifierNames(0).isEmpty());
}

TEST(KeyCaps, SizesFollowTheRegion)
{
    struct Case {
        QSize region;
        double outputScale;
        int n, margin, gap, rows;
    };
    // The margin is half the cap size and the gap a sixth, rounded down: 68 gives 34 and 11. Three
    // rows of 20 with two gaps of 3 and two margins of 10 need 86 pixels, which fits in a height
    // of 100. In 40 pixels one row and its margins just fit.
    const Case cases[] = {
        {{640, 360}, 1, 36, 18, 6, 3},
        {{1000, 100}, 1, 20, 10, 3, 3},
        {{1000, 40}, 1, 20, 10, 3, 1},
        {{1920, 1080}, 0.5, 68, 34, 11, 3},
    };
    for (const Case& c : cases) {
        const int n = capSize(c.region, 1.0, c.outputScale);
        EXPECT_EQ(n, c.n) << c.region.width() << "x" << c.region.height();
        EXPECT_EQ(capMargin(n), c.margin);
        EXPECT_EQ(capGap(n), c.gap);
        EXPECT_EQ(maxCapRows(c.region, n), c.rows);
    }
    EXPECT_EQ(capSlide(36), 14);
    // At the ratio of the line above, 5 would give about 2, so the 4 is a lower bound that keeps
    // the slide visible on tiny caps.
    EXPECT_EQ(capSlide(5), 4);
}

TEST(KeyCaps, PictureSegments)
{
    const QFont font = QGuiApplication::font();
    const int n = 36;
    Cap shortcut{{"Ctrl", "S"}, false, false, 1, 0, 0};
    Cap counted = shortcut;
    counted.count = 3;
    const KeyCapPicture one = renderKeyCap(std::vector<Cap>{shortcut}, font, n);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(one.image.height(), n);
    EXPECT_EQ(one.rows[0], QRect(0, 0, one.image.width(), n));
    // Two keys of at least the key height, one plus and the pads.
    EXPECT_GT(one.image.width(), 2 * 26 + 10);

    const KeyCapPicture two = renderKeyCap(std::vector<Cap>{shortcut, counted}, font, n);
    ASSERT_EQ(two.rows.size(), 2u);
    // Rows in the picture are n + 2 apart with no space after the last: two rows of 36 make 74.
    // This spacing only separates them in the image; `layoutCaps` decides the spacing on screen.
    EXPECT_EQ(two.image.height(), 2 * (n + 2) - 2);
    EXPECT_EQ(two.rows[1].top(), n + 2);
    EXPECT_EQ(two.rows[0].width(), one.rows[0].width());
    EXPECT_GT(two.rows[1].width(), two.rows[0].width()); // the "×3" segment
    // The row background is drawn, the corners stay clear.
    EXPECT_EQ(qAlpha(one.image.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(one.image.pixel(one.image.width() / 2, 2)), 200);

    Cap text{{"abc"}, true, true, 1, 0, 0};
    Cap plain = text;
    plain.truncated = false;
    EXPECT_GT(renderKeyCap(std::vector<Cap>{text}, font, n).image.width(),
        renderKeyCap(std::vector<Cap>{plain}, font, n).image.width()); // the leading "…"
    // With no caps there is a null image, not an empty row.
    EXPECT_TRUE(renderKeyCap({}, font, n).image.isNull());
}

TEST(KeyCaps, BaselineCentresLettersByCapHeightAndSymbolsByTheirInk)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    // Capitals are centred by putting the baseline half a cap height below the middle line at 50.
    EXPECT_EQ(textBaseline("S", metrics, 50), static_cast<int>(std::lround(50 + metrics.capHeight() / 2)));
    const QRectF ink = metrics.tightBoundingRect("\u2190");
    // An arrow does not fill the cap height, so its ink box is used. The box is measured from the
    // baseline and negative upwards: ink from -12 to -4 has its middle at -8, which puts the
    // baseline at 58.
    EXPECT_EQ(textBaseline("\u2190", metrics, 50), static_cast<int>(std::lround(50 - (ink.top() + ink.height() / 2))));
}

TEST(KeyCaps, RowsStackAwayFromTheirEdge)
{
    KeyCapPicture picture;
    // Only the row rectangles are set, since the layout needs their sizes and not the pixels.
    picture.rows = {QRect(0, 0, 100, 36), QRect(0, 38, 60, 36)};
    const QSize region(640, 360);
    // The newest row (the last) is nearest the edge.
    EXPECT_EQ(layoutCaps(picture, region, 36, 0), (std::vector<QPoint>{{522, 264}, {562, 306}}));
    EXPECT_EQ(layoutCaps(picture, region, 36, 1), (std::vector<QPoint>{{270, 264}, {290, 306}}));
    // At the top the stack is turned over: the newest row is at 18 and the older one below it at
    // 60.
    EXPECT_EQ(layoutCaps(picture, region, 36, 3), (std::vector<QPoint>{{18, 60}, {18, 18}}));
    EXPECT_EQ(layoutCaps(picture, region, 36, 5), (std::vector<QPoint>{{522, 60}, {562, 18}}));
}

TEST(KeyCaps, CornerPlacesMoveAwayFromThePointer)
{
    const QSize region(1920, 1080);
    const int n = 40; // zone 360 x 180
    // The corner zone at the bottom right begins at x = 1560 and y = 900. A pointer at 1900 is
    // inside it, so the caps move to the other bottom corner; one at 1500 is not.
    EXPECT_EQ(placeAwayFromPointer(0, {1900, 1000}, region, n), 2);
    EXPECT_EQ(placeAwayFromPointer(0, {1500, 1000}, region, n), 0);
    EXPECT_EQ(placeAwayFromPointer(2, {10, 1070}, region, n), 0);
    EXPECT_EQ(placeAwayFromPointer(3, {10, 10}, region, n), 5);
    EXPECT_EQ(placeAwayFromPointer(5, {1910, 170}, region, n), 3);
    // A centred place stays even with the pointer on it, and an unknown place comes back
    // unchanged.
    EXPECT_EQ(placeAwayFromPointer(1, {960, 1070}, region, n), 1);
    EXPECT_EQ(placeAwayFromPointer(9, {1900, 1000}, region, n), 9);
}

TEST(KeyCaps, SlideAndFade)
{
    std::vector<Cap> caps{{{"A"}, false, false, 1, 0, 0}, {{"B"}, false, false, 1, 100 * ms, 100 * ms}};
    EXPECT_EQ(capOffset(caps, 1, 100 * ms, 42, 14), 14); // a new row starts one slide away
    // The extra 2 is what remains of the older row's own slide. It is 100 ms into a 200 ms slide,
    // so half the time is left and 0.5 cubed, or 0.125, of 14 remains. That is 1.75, and 43.75 in
    // all rounds to 44.
    EXPECT_EQ(capOffset(caps, 0, 100 * ms, 42, 14), 42 + 2); // pushed by the newer row's pitch
    EXPECT_EQ(capOffset(caps, 0, 300 * ms, 42, 14), 0);
    EXPECT_EQ(capOffset(caps, 1, 200 * ms, 42, 14), static_cast<int>(std::lround(0.125 * 14)));

    const Cap cap{{"A"}, false, false, 1, 0, 1000 * ms};
    EXPECT_FLOAT_EQ(capOpacity(cap, 0), 0);
    // The cap fades in over 160 ms from its start, so 80 ms gives half. It fades out over 200 ms,
    // beginning 2500 ms after its last press at 1000 ms.
    EXPECT_FLOAT_EQ(capOpacity(cap, 80 * ms), 0.5f);
    EXPECT_FLOAT_EQ(capOpacity(cap, 3500 * ms), 1);
    EXPECT_FLOAT_EQ(capOpacity(cap, 3600 * ms), 0.5f);
    EXPECT_FLOAT_EQ(capOpacity(cap, 3700 * ms), 0);
}

namespace {

// One row of a test script. The defaults make a plain first press, so the tables spell out only
// what differs.
struct Press {
    std::int64_t atMs;
    unsigned key;
    std::uint8_t modifiers = 0;
    bool down = true;
    bool repeat = false;
    char16_t text = 0;
};

// The caps after the presses, each as its parts joined by "+", its count after "x".
QStringList run(std::uint8_t mode, const std::vector<Press>& presses, bool mouse = false)
{
    // Each run starts with a fresh track, so no case sees the caps of another. Ctrl+Shift+A is
    // registered as an own hotkey.
    CapTrack track({mode, mouse, words, {Hotkey{1 | 2, 'A'}}, 5'000'000});
    std::int64_t last = 0;
    for (const Press& p : presses) {
        KeyEvent e;
        e.time = p.atMs * ms;
        e.key = static_cast<std::uint16_t>(p.key);
        e.modifiers = p.modifiers;
        e.down = p.down;
        e.repeat = p.repeat;
        e.text = {p.text, 0};
        track.feed(e);
        last = e.time;
    }
    // The last press also serves as the current time. A case that wants caps to age therefore ends
    // with a later event, such as key 0 at 2700 ms.
    track.expire(last);
    QStringList out;
    for (const Cap& cap : track.caps())
        out << (cap.truncated ? "…" : "") + cap.parts.join('+')
                + (cap.count > 1 ? QStringLiteral("x%1").arg(cap.count) : "");
    return out;
}

std::vector<Press> typed(const char* text, std::int64_t startMs)
{
    std::vector<Press> presses;
    for (const char* c = text; *c; ++c, startMs += 50) {
        // The key number is that of the upper-case letter, while the text keeps the character as
        // typed. That holds for letters and spaces, which is what the callers pass.
        const unsigned key = *c == ' ' ? 32u : static_cast<unsigned>(std::toupper(*c));
        presses.push_back({startMs, key, 0, true, false, static_cast<char16_t>(*c)});
        // Each key is released after 20 ms, before the next press at 50 ms, so the presses do not
        // overlap.
        presses.push_back({startMs + 20, key, 0, false});
    }
    return presses;
}

} // namespace

TEST(CapTrack, ShortcutMode)
{
    const std::uint8_t ctrl = 1, shift = 2;
    struct Case {
        const char* what;
        std::vector<Press> presses;
        QStringList caps;
    };
    // Modifiers are those held before the event, so a Ctrl press has none and its release has
    // `ctrl`. The 2.5 s for counting run from the latest press: C at 3600 ms is 2600 after the one
    // at 1000 and starts a new cap, while the old one, shown for 2700, is still there.
    // Auto-repeats renew a cap without counting, which keeps Ctrl+Z visible at 4000 ms.
    const Case cases[] = {
        {"repeat within 2.5 s counts", {{0, 'C', ctrl}, {1000, 'C', ctrl}}, {"Ctrl+Cx2"}},
        {"2.6 s later is a new cap", {{0, 'C', ctrl}, {1000, 'C', ctrl}, {3600, 'C', ctrl}}, {"Ctrl+Cx2", "Ctrl+C"}},
        {"plain letters and Shift+A hide", {{0, 'A'}, {100, 'B'}, {200, 'A', shift}}, {}},
        {"special keys show", {{0, 13}, {100, 116}}, {"Enter", "F5"}},
        {"a single Ctrl tap hides", {{0, 17}, {100, 17, ctrl, false}}, {}},
        {"a double Ctrl tap shows 2, a third 3",
            {{0, 17}, {100, 17, ctrl, false}, {300, 17}, {400, 17, ctrl, false}, {700, 17}, {800, 17, ctrl, false}},
            {"Ctrlx3"}},
        {"Win and Alt taps show", {{0, 91}, {100, 91, 8, false}, {1000, 18}, {1100, 18, 4, false}}, {"Win", "Alt"}},
        {"a long Ctrl press hides", {{0, 17}, {1200, 17, ctrl, false}}, {}},
        {"a wheel turn consumes the tap", {{0, 17}, {100, 0, ctrl}, {200, 17, ctrl, false}}, {}},
        {"Ctrl and Shift tapped together",
            {{0, 17}, {100, 16, ctrl}, {200, 17, ctrl | shift, false}, {300, 16, shift, false}}, {"Ctrl+Shift"}},
        {"own hotkeys never show, AltGr aside", {{0, 'A', ctrl | shift}, {100, 'A', ctrl | shift | 16}}, {}},
        {"a fourth cap pushes out the oldest", {{0, 112}, {100, 113}, {200, 114}, {300, 115}}, {"F2", "F3", "F4"}},
        {"holding keeps one cap", {{0, 'Z', ctrl}, {2000, 'Z', ctrl, true, true}, {4000, 'Z', ctrl, true, true}},
            {"Ctrl+Z"}},
        {"mouse buttons off: nothing", {{0, 1}}, {}},
        {"expired after 2.7 s", {{0, 13}, {2700, 0}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(1, c.presses), c.caps) << c.what;
    // With the mouse on, a click while Ctrl is held becomes a shortcut and uses up the Ctrl tap.
    // Buttons also show in mode 0, where keys give nothing.
    EXPECT_EQ(run(1, {{0, 17}, {100, 1, 1}, {200, 17, 1, false}}, true), (QStringList{"Ctrl+Left click"}));
    EXPECT_EQ(run(0, {{0, 2}}, true), (QStringList{"Right click"}));
    EXPECT_EQ(run(0, {{0, 13}, {100, 'C', ctrl}}), QStringList());
}

TEST(CapTrack, AllMode)
{
    std::vector<Press> twoWords = typed("hello world", 0);
    EXPECT_EQ(run(2, twoWords), (QStringList{"hello world"}));
    // A text cap keeps its last 16 characters. Of these 20 letters the first four are dropped, and
    // the "…" shows that something is missing.
    EXPECT_EQ(run(2, typed("abcdefghijklmnopqrst", 0)), (QStringList{"…efghijklmnopqrst"}));
    std::vector<Press> late = typed("ab", 0);
    // The "b" was pressed at 50 ms, so this space comes 2650 ms later: too late to join the text,
    // yet early enough for the old cap to remain. Opening a cap of its own, the space is named, as
    // a blank would show nothing.
    late.push_back({2700, 32, 0, true, false, u' '});
    EXPECT_EQ(run(2, late), (QStringList{"ab", "Space"}));
    EXPECT_EQ(run(2, {{0, 17}, {100, 17, 1, false}}), (QStringList{"Ctrl"})); // every tap shows
    EXPECT_EQ(run(2, {{0, 'S', 1}}), (QStringList{"Ctrl+S"}));
    // A held letter types again with every repeat.
    EXPECT_EQ(
        run(2, {{0, 'A', 0, true, false, u'a'}, {500, 'A', 0, true, true, u'a'}, {530, 'A', 0, true, true, u'a'}}),
        (QStringList{"aaa"}));
}

TEST(KeyCapture, FiltersAndVocabulary)
{
    struct Case {
        unsigned key;
        std::uint8_t modifiers;
        // The expected answers for modes 0, 1 and 2, in that order.
        bool off, shortcuts, all;
    };
    const Case cases[] = {
        {1, 0, true, true, true}, // mouse buttons always
        {6, 0, true, true, true},
        {'A', 0, false, false, true},
        {'A', 2, false, false, true}, // Shift alone makes no shortcut
        {'A', 1, false, true, true},
        {'A', 8, false, true, true},
        {162, 0, false, true, true}, // a modifier key
        {13, 0, false, true, true},
        {135, 0, false, true, true}, // F24
        {32, 0, false, false, true},
        {20, 0, false, false, true},
        {96, 0, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passesKeyFilter(0, c.key, c.modifiers), c.off) << c.key;
        EXPECT_EQ(passesKeyFilter(1, c.key, c.modifiers), c.shortcuts) << c.key;
        EXPECT_EQ(passesKeyFilter(2, c.key, c.modifiers), c.all) << c.key;
    }
    // The second list holds the direct neighbours of several of these numbers, so a range that is
    // one too wide or too narrow fails. Key 7 is refused as input, and the tracker uses that
    // number itself for AltGr.
    for (unsigned key : {0u, 7u, 231u, 232u, 255u, 300u})
        EXPECT_TRUE(isIgnoredInput(key, false)) << key;
    for (unsigned key : {1u, 6u, 8u, 230u, 233u, 254u})
        EXPECT_FALSE(isIgnoredInput(key, false)) << key;
    // The flag alone drops a key that would otherwise pass.
    EXPECT_TRUE(isIgnoredInput('A', true));
    EXPECT_EQ(parseKeyDisplay("shortcuts"), 1);
    EXPECT_EQ(parseKeyDisplay("all"), 2);
    // Names are matched by exact case. Unknown text or numbers fall back to the first choice,
    // "off" for the display and "bottom-right" for the place.
    EXPECT_EQ(parseKeyDisplay("Shortcuts"), 0);
    EXPECT_EQ(keyDisplayText(7), "off");
    EXPECT_EQ(parseKeyPlace("middle"), 0);
    EXPECT_EQ(keyPlaceText(9), "bottom-right");
}

TEST(KeyCapture, TrackerHoldsModifiersAndRepeats)
{
    // The steps below share this one tracker, so each depends on the keys left down by the steps
    // before it.
    ModifierTracker tracker;
    // A modifier's own press does not hold it yet; its release does.
    EXPECT_EQ(tracker.onKey(162, true, false, 0).modifiers, 0);
    const auto c = tracker.onKey('C', true, false, 10);
    EXPECT_EQ(c.modifiers, 1);
    EXPECT_FALSE(c.repeat);
    // A second press without a release in between is a repeat; that goes for modifier keys too.
    EXPECT_TRUE(tracker.onKey('C', true, false, 40).repeat);
    EXPECT_TRUE(tracker.onKey(162, true, false, 50).repeat);
    EXPECT_EQ(tracker.onKey(162, false, false, 60).modifiers, 1);
    EXPECT_EQ(tracker.modifiers(), 0);
    // A press 1.5 s after the last one of a key whose release was missed is no repeat.
    EXPECT_FALSE(tracker.onKey('C', true, false, 1600).repeat);

    // A right Alt acting as AltGr is key 7 and the AltGr bit, never Alt.
    const auto altGr = tracker.onKey(165, true, true, 2000);
    EXPECT_EQ(altGr.key, 7);
    EXPECT_EQ(tracker.modifiers(), 16);
    EXPECT_EQ(tracker.onKey('Q', true, false, 2010).modifiers, 16);
    // The release comes without the AltGr flag and is still reported as 7, so the tracker has to
    // remember how the press was read. Otherwise the AltGr bit would stay set.
    const auto up = tracker.onKey(165, false, false, 2020);
    EXPECT_EQ(up.key, 7);
    EXPECT_EQ(tracker.modifiers(), 0);
    // Without AltGr in the layout it is Alt.
    EXPECT_EQ(tracker.onKey(165, true, false, 3000).key, 165);
    EXPECT_EQ(tracker.modifiers(), 4);
}

#include "kill/process_filter.h"

#include <gtest/gtest.h>

using namespace qx::kill;

namespace {

const std::vector<ProcessEntry> sample = {
    {0, L"swapper", 900, false},
    {4, L"Xorg", 500, false},
    {14, L"dbus-daemon", 300, false},
    {40, L"DBUS-daemon", 50, false},
    {77, L"editor", 700, false},
    {78, L"shell", 700, false},
    {99, L"self", 800, false},
    {240, L"kworker/0:1", 0, true},
    {444, L"Player", 100, false},
    // A window manager no name list knows, told by the session's facts.
    {500, L"mywm", 600, false, true},
};

std::vector<std::uint32_t> ids(const std::vector<ProcessEntry>& entries)
{
    std::vector<std::uint32_t> list;
    for (const auto& e : entries)
        list.push_back(e.id);
    return list;
}

RowText rowTexts(std::vector<std::uint32_t>* asked = nullptr)
{
    return [asked](std::uint32_t id) -> std::wstring {
        if (asked)
            asked->push_back(id);
        return id == 444 ? L"Music Player — Ünïcode Song\nMedia player" : L"";
    };
}

} // namespace

TEST(ProcessFilter, QueriesPickTheRightEntries)
{
    struct Case {
        const wchar_t* query;
        bool showSystem;
        int maxRows;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // Largest first, equal sizes in list order; hidden names, kernel threads,
        // the session's processes, 0 and self left out.
        {L"", false, 30, {77, 78, 444}},
        {L"  \t", false, 30, {77, 78, 444}},
        {L"", true, 30, {77, 78, 500, 4, 14, 444, 40, 240}},
        {L"", false, 2, {77, 78}},
        // Hiding only holds for the empty query; matching ignores case.
        {L"DBUS-DAEMON", false, 30, {14, 40}},
        {L"mywm", false, 30, {500}},
        // Digits are a process id, never a part of a name.
        {L"4", false, 30, {4}},
        {L"00004", false, 30, {4}},
        {L"44", false, 30, {}},
        {L"12345678901", false, 30, {}},
        {L"4294967296", false, 30, {}},
        {L"99", false, 30, {}},
        // A window title or a description matches too.
        {L"ünïcode", false, 30, {444}},
        {L"media PLAYER", false, 30, {444}},
        {L"player.exe", false, 30, {}},
    };
    for (const auto& c : cases) {
        auto shown = filterProcesses(sample, c.query, c.showSystem, c.maxRows, 99, rowTexts());
        EXPECT_EQ(ids(shown), c.expected) << std::string(c.query, c.query + wcslen(c.query));
    }
}

TEST(ProcessFilter, RowTextIsOnlyAskedWhenTheNameDoesNotMatch)
{
    std::vector<std::uint32_t> asked;
    auto shown = filterProcesses(sample, L"e", false, 30, 99, rowTexts(&asked));
    EXPECT_EQ(ids(shown), (std::vector<std::uint32_t>{77, 78, 14, 444, 40, 240}));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{4, 500}));
    EXPECT_EQ(ids(filterProcesses(sample, L"music", false, 30, 99, nullptr)), std::vector<std::uint32_t>{});
}

TEST(ProcessFilter, NamesAndErrorTexts)
{
    EXPECT_EQ(lowerCase(L"ÄBC Ünï"), L"äbc ünï");
    EXPECT_EQ(errorText(5), L"Access is denied");
    EXPECT_EQ(errorText(4'000'000'000u), L"error 4000000000");
}

#include "qx/platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace qx::platform;

TEST(Errors, ErrnoMapsToWin32Numbers)
{
    struct Case {
        int errnoValue;
        ErrorCode code;
    };
    const Case cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENOTDIR, 3},
        {EACCES, 5},
        {EPERM, 5},
        {EXDEV, 17},
        {ETXTBSY, 32},
        {EEXIST, 183},
        {EPIPE, 109},
        {ENOSPC, 112},
        {ENOTEMPTY, 145},
        {ETIMEDOUT, 258},
        {EINVAL, 87},
        {EMFILE, 4},
        {ENOMEM, 8},
        {12345, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromErrno(c.errnoValue), c.code) << c.errnoValue;

    errno = EXDEV;
    EXPECT_EQ(lastError(), error::notSameDevice);
}

TEST(Errors, SystemTextsAreEnglishWithoutLineBreaks)
{
    EXPECT_EQ(errorText(2), "The system cannot find the file specified.");
    EXPECT_EQ(errorText(5), "Access is denied.");
    EXPECT_EQ(errorText(109), "The pipe has been ended.");
    EXPECT_EQ(errorText(231), "All pipe instances are busy.");
    EXPECT_EQ(errorText(258), "The wait operation timed out.");
    EXPECT_EQ(errorText(12345), "");
    for (ErrorCode code = 0; code < 2000; ++code) {
        const std::string text = errorText(code);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
    }
}

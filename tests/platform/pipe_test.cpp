/*
 * Sends bytes and an open file through one end of a channel pair and reads both at the other, then
 * checks how a closed peer shows: 0 on receiving, -1 on sending.
 */
#include "qx/platform/pipe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace qx::platform;

TEST(Pipe, OpenFilesTravelWithTheBytes)
{
    NativeHandle host, child;
    ASSERT_TRUE(createChannelPair(host, child));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("positional bytes", file);
    // The text must leave the stdio buffer before another descriptor can read it from the file.
    std::fflush(file);
    ASSERT_EQ(channelSend(host, "req", 3, ::fileno(file)), 3);
    std::fclose(file);

    char buffer[8] = {};
    std::vector<NativeHandle> handles;
    ASSERT_EQ(channelReceive(child, buffer, sizeof buffer, &handles), 3);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_TRUE(isRegularFile(handles[0]));
    char word[6] = {};
    // "positional bytes" is 16 bytes long, so offset 11 gives the last five; offset 100 lies past
    // the end and gives 0.
    EXPECT_EQ(readAt(handles[0], word, 5, 11), 5);
    EXPECT_STREQ(word, "bytes");
    EXPECT_EQ(readAt(handles[0], word, 5, 100), 0);
    EXPECT_FALSE(isRegularFile(child));
    closeHandle(handles[0]);

    closeHandle(host);
    EXPECT_EQ(channelReceive(child, buffer, sizeof buffer), 0);
    closeHandle(child);
}

TEST(Pipe, SendingToAClosedPeerIsAnError)
{
    NativeHandle a, b;
    ASSERT_TRUE(createChannelPair(a, b));
    closeHandle(b);
    EXPECT_EQ(channelSend(a, "x", 1), -1);
    closeHandle(a);
}

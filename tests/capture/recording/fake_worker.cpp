// A recording worker that misbehaves on purpose, chosen by FAKE_WORKER_MODE:
//   exit3      one progress line of 5 frames, makes the request's temporary file, exits with 3
//   silent     reads the request and says nothing
//   garbage    answers with a line that is no JSON object
//   chatty     progress lines every 50 ms and never a final line
//   failfast   a final line with an error after 400 ms of recording
//   closed     closes its standard output and error and says nothing more
// Every request line is appended to FAKE_WORKER_LOG when it is set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string field(const std::string& line, const std::string& key)
{
    const std::string marker = "\"" + key + "\":\"";
    const std::size_t start = line.find(marker);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + marker.size();
    return line.substr(from, line.find('"', from) - from);
}

void say(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

} // namespace

int main()
{
    std::string request;
    if (!std::getline(std::cin, request))
        return 2;
    if (const char* log = std::getenv("FAKE_WORKER_LOG"))
        std::ofstream(log, std::ios::app) << request << '\n';
    const std::string mode = std::getenv("FAKE_WORKER_MODE") ? std::getenv("FAKE_WORKER_MODE") : "";
    if (mode == "exit3") {
        say(R"({"frames":5,"stage":"encoding"})");
        std::ofstream(field(request, "temporary")) << "partial";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 3;
    }
    if (mode == "garbage") {
        say("not json");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return 0;
    }
    if (mode == "chatty") {
        for (;;) {
            say(R"({"frames":1,"stage":"encoding"})");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (mode == "closed") {
        ::close(1);
        ::close(2);
    }
    if (mode == "failfast") {
        say(R"({"done":true,"elapsed":400,"error":"boom","path":"","stage":"encoder startup"})");
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
}

#pragma once

#include "tests/host/stand_in_host.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qx::testhost {

// The switches plug-in's methods as the host calls them.
inline json::Value readSwitch(StandInHost& host, const std::string& id)
{
    auto answer = host.request("systemSwitches/read", {{"id", id}});
    return answer ? answer->get("result") : json::Value();
}

// The whole answer: its result, or its error.
inline json::Value writeSwitch(StandInHost& host, const std::string& id, const std::string& kind, int value = 0)
{
    auto answer = host.request(
        "systemSwitches/write", {{"id", id}, {"intent", json::Object{{"kind", kind}, {"value", value}}}});
    return answer ? *answer : json::Value();
}

// The ids of the next change notification, sorted.
inline std::vector<std::string> nextChange(StandInHost& host)
{
    std::vector<std::string> ids;
    if (const auto changed = host.waitNotification("systemSwitches/changed"))
        for (const json::Value& id : changed->get("params").get("ids").asArray())
            ids.push_back(id.asString());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace qx::testhost

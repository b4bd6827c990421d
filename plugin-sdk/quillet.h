/*
 * Turns JSON-RPC lines from one descriptor into calls of Plugin's virtual methods and writes their
 * answers as lines to another. run() offers a line first to matchResponse(), which hands it to a
 * waiting request(), and otherwise to handleLine(), which parses it for dispatch() to pick the
 * method. Rows and effects are built as plain structs or small Json objects and serialized by the
 * free functions. One thread reads input; request() called on that thread reads for itself and
 * queues foreign lines, while on another thread it sleeps until the loop delivers its answer. One
 * mutex keeps output lines whole, a second guards the pending requests and the closed flag.
 */
#pragma once

// The plug-in SDK: a plug-in program derives one class from quillet::Plugin,
// overrides what it needs and returns run() from its entry. The host speaks
// JSON-RPC 2.0 with it, one compact object per line on standard input and
// output; diagnostics go to standard error.

#include "json/value.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillet {

using Json = qx::plugin::json::Value;
using JsonArray = qx::plugin::json::Array;
using JsonObject = qx::plugin::json::Object;

// ---- Texts ---------------------------------------------------------------

// `text` with the first "%2" replaced by `second`, then the first "%1" by `first`.
inline std::string format(std::string text, std::string_view first, std::string_view second = {})
{
    // "%2" goes first so that a "%2" inside `first` stays as it is: format("%1 of %2", "%2", "9")
    // becomes "%1 of 9", then "%2 of 9".
    if (auto at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, second);
    if (auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, first);
    return text;
}

// Encodes each wchar_t as one code point, as fits a 32-bit wchar_t. Surrogates are not paired:
// each half becomes U+FFFD, as does a value above 0x10FFFF.
inline std::string toUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        auto c = static_cast<std::uint32_t>(wide);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC gives 0xE0 | 2, 0x80 | 0x02 and 0x80 |
            // 0x2C, that is E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decodes UTF-8; every byte that starts no well-formed sequence gives U+FFFD.
inline std::wstring fromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // A length still 0 after the lead-byte tests marks a byte that can start nothing: a stray
        // continuation byte, C0, C1, or F5 and above. `lowest` is the smallest code point that
        // needs this many bytes.
        std::uint32_t c = 0;
        size_t length = 0;
        std::uint32_t lowest = 0;
        if (byte < 0x80) {
            c = byte, length = 1;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            c = byte & 0x1F, length = 2, lowest = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            c = byte & 0x0F, length = 3, lowest = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            c = byte & 0x07, length = 4, lowest = 0x10000;
        }
        // The length is checked before the continuation bytes are read, so a sequence cut off by
        // the end of the text is not read past it.
        bool good = length > 0 && i + length <= text.size();
        for (size_t k = 1; good && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses what the bit patterns alone let through: overlong forms, surrogates and values
        // past U+10FFFF. E0 80 80 decodes to 0, below 0x800, and so is no character.
        if (good && length > 1 && (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            good = false;
        if (!good) {
            out += static_cast<wchar_t>(0xFFFD);
            // Moves on by one byte, not by `length`, so that a good character right after a broken
            // lead survives: E2 82 41 gives U+FFFD, U+FFFD, "A".
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += length;
    }
    return out;
}

// Without the spaces, tabs, CR and LF at both ends.
inline std::string trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    auto start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(blanks);
    // `end` is the index of the last character kept, hence the + 1: for "  ab\n" start is 2, end
    // is 3 and the length 2.
    return std::string(text.substr(start, end - start + 1));
}

// One line on standard error, in one write, without a lock.
inline void log(std::string_view text)
{
    // Text and LF are joined first so that a single write carries both; two writes could let
    // another thread's line in between.
    std::string line(text);
    line += '\n';
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

// ---- Items and effects ---------------------------------------------------

struct ItemAction {
    std::string id;
    std::string title;
    std::string key;
};

// One result row of a query.
struct Item {
    Item(std::string id, std::string title, std::string subtitle)
        : id(std::move(id))
        , title(std::move(title))
        , subtitle(std::move(subtitle))
    {
    }

    std::string id;
    std::string title;
    std::string subtitle;
    std::string subtitleAway;
    std::string icon;
    // Negative means not set, and toJson() then leaves the score out; 0 is a real score and is
    // sent. `size` works the same way.
    std::int32_t score = -1;
    std::string match;
    std::string autocomplete;
    std::string copy;
    std::string preview;
    Json open;
    std::vector<ItemAction> actions;
    bool valid = true;
    bool details = false;
    bool favorite = false;
    Json data;
    Json modified;
    Json created;
    std::int64_t size = -1;
};

// Writes only what differs from the defaults: empty strings, null values, negative numbers and
// flags at their default are left out. `id` and `title` are present even when empty.
inline Json toJson(const Item& item)
{
    JsonObject object{{"id", item.id}, {"title", item.title}};
    auto text = [&](const char* name, const std::string& value) {
        if (!value.empty())
            object[name] = value;
    };
    text("subtitle", item.subtitle);
    text("subtitleAway", item.subtitleAway);
    text("icon", item.icon);
    if (item.score >= 0)
        object["score"] = item.score;
    text("match", item.match);
    text("autocomplete", item.autocomplete);
    text("copy", item.copy);
    if (!item.preview.empty())
        object["preview"] = JsonObject{{"text", item.preview}};
    // Any kind other than an object is dropped, so a string put into `open` never reaches the
    // host.
    if (item.open.kind() == qx::plugin::json::Kind::Object)
        object["open"] = item.open;
    if (!item.actions.empty()) {
        JsonArray actions;
        for (const auto& action : item.actions)
            actions.push_back(JsonObject{{"id", action.id}, {"key", action.key}, {"title", action.title}});
        object["actions"] = std::move(actions);
    }
    if (!item.valid)
        object["valid"] = false;
    if (item.details)
        object["details"] = true;
    if (item.favorite)
        object["favorite"] = true;
    if (!item.data.isNull())
        object["data"] = item.data;
    if (!item.modified.isNull())
        object["modified"] = item.modified;
    if (!item.created.isNull())
        object["created"] = item.created;
    if (item.size >= 0)
        object["size"] = item.size;
    return object;
}

// Keeps the order of the rows; no rows give an empty array, not null.
inline Json itemsJson(const std::vector<Item>& items)
{
    JsonArray array;
    array.reserve(items.size());
    for (const auto& item : items)
        array.push_back(toJson(item));
    return array;
}

inline Json copyEffect(std::string text)
{
    return JsonObject{{"text", std::move(text)}, {"type", "copy"}};
}

inline Json notifyEffect(std::string text)
{
    return JsonObject{{"text", std::move(text)}, {"type", "notify"}};
}

inline Json hideEffect()
{
    return JsonObject{{"type", "hide"}};
}

inline Json keepEffect()
{
    return JsonObject{{"type", "keep"}};
}

// Carries rows in the same form as a query's answer, since both go through itemsJson().
inline Json replaceEffect(const std::vector<Item>& items)
{
    return JsonObject{{"items", itemsJson(items)}, {"type", "replace"}};
}

// ---- Requests ------------------------------------------------------------

struct Query {
    std::int64_t queryId = 0;
    std::string command;
    std::string trigger;
    std::string keyword;
    std::string text;
    std::string raw;
    std::string source;
    std::vector<std::string> match;
    // Stands when the request has no numeric "limit". `filters` likewise stays an empty object
    // unless the request brings an object.
    std::int32_t limit = 200;
    Json filters = JsonObject{};
};

struct ActionRequest {
    std::string command;
    std::string action;
    std::string text;
    Json item;
    std::string trigger;
    std::vector<std::string> files;
};

// ---- The plug-in base ----------------------------------------------------

class Plugin {
public:
    // The longest input line; a longer one is dropped with a log line.
    static constexpr std::size_t lineLimit = std::size_t(16) << 20;

    using QueryReply = std::function<void(Json)>;
    using ActionReply = std::function<void(std::vector<Json>)>;

    // Works on the process's standard input and output, so a plug-in must print nothing else to
    // standard output: stray text would mix with the messages.
    Plugin()
        : Plugin(STDIN_FILENO, STDOUT_FILENO)
    {
    }
    // A plug-in on other descriptors than the standard ones (tests).
    Plugin(int input, int output)
        : input_(input)
        , output_(output)
    {
    }
    virtual ~Plugin() = default;
    // The reply callbacks made in dispatch() hold `this`, so a plug-in stays at one address and
    // must outlive every callback it has kept.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual std::vector<Item> rows(const Query& query) = 0;

    // The default for every action: copies the item's "copy" text, or its title when "copy" is not
    // a string, then notifies and hides. An item with title "7" and copy "7.00" puts "7.00" in the
    // copy effect.
    virtual std::vector<Json> action(const ActionRequest& request)
    {
        const Json& copy = request.item.get("copy");
        std::string text
            = copy.kind() == qx::plugin::json::Kind::String ? copy.asString() : request.item.get("title").asString();
        return {copyEffect(std::move(text)), notifyEffect(tr("已复制", "Copied")), hideEffect()};
    }

    virtual void settingsChanged(const Json&) { }
    virtual void showSettings() { }
    virtual void hotkey(const std::string&) { }
    virtual void uiEvent(const Json&) { }
    virtual void pictureEdited(const Json&) { }
    virtual std::optional<Json> details(const Json&, const std::string&) { return std::nullopt; }
    virtual void appearance() { }
    virtual void initialized() { }
    virtual void shutdown() { }
    virtual void cancel(std::int64_t) { }
    virtual std::string id() { return "plugin"; }

    // A plug-in may step in at any of three levels: queryAsync() calls query(), which calls
    // rows(). Override query() to add members beside "items", or queryAsync() to answer later.
    // actionAsync() and action() are layered the same way.
    virtual Json query(const Query& query) { return JsonObject{{"items", itemsJson(rows(query))}}; }
    virtual void queryAsync(const Query& query, QueryReply reply) { reply(this->query(query)); }
    virtual void actionAsync(const ActionRequest& request, ActionReply reply) { reply(action(request)); }

    // The message loop; returns the exit code, 0.
    int run()
    {
        // Set before the first line is read, because request() compares against it to decide
        // whether to read input itself or to wait for this thread.
        loopThread_ = std::this_thread::get_id();
        std::string line;
        while (nextLine(line, -1)) {
            // Answers are sorted out first: they have no "method", and dispatch() would treat them
            // as an unknown request.
            if (matchResponse(line))
                continue;
            if (handleLine(line))
                break;
        }
        {
            // Set under the mutex the waiters test it with, so that none can check the flag, miss
            // the wake-up and then sleep for good. From here on request() returns empty at once.
            std::lock_guard lock(stateMutex_);
            closed_ = true;
        }
        answered_.notify_all();
        return 0;
    }

    // Sends a request to the host and waits up to `timeoutMs` (negative: no
    // limit) for its answer: the result, or {"error": ...}. Empty when the
    // time ran out or the loop ended. On the loop thread it reads input
    // itself and keeps the other lines for the loop.
    std::optional<Json> request(const std::string& method, Json params, int timeoutMs = -1)
    {
        std::int64_t id;
        {
            std::lock_guard lock(stateMutex_);
            if (closed_)
                return std::nullopt;
            id = nextRequestId_++;
            // The empty entry means "asked, not yet answered". It must exist before send(), or a
            // fast answer read by the loop thread would find no entry and not be recognised.
            pending_[id] = std::nullopt;
        }
        send(JsonObject{{"id", id}, {"method", method}, {"params", std::move(params)}});
        // With no limit the deadline is simply now, and neither path below looks at it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        // No other thread would read the answer while this one waits, so the loop thread has to
        // fetch it here.
        if (std::this_thread::get_id() == loopThread_) {
            std::string line;
            for (;;) {
                if (auto answer = takeAnswer(id))
                    return answer;
                int left = -1;
                if (timeoutMs >= 0) {
                    auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                    // Time used up gives 0, not a negative number, which readLine() would take as
                    // "wait without limit". With 0 it still takes a line that has already arrived.
                    left = rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
                }
                if (!readLine(line, left))
                    break;
                if (!matchResponse(line))
                    queued_.push_back(std::move(line));
            }
            std::lock_guard lock(stateMutex_);
            pending_.erase(id);
            return std::nullopt;
        }
        std::unique_lock lock(stateMutex_);
        // Also true once the loop has ended, as nobody would deliver an answer then. Only the loop
        // thread fills the entry, so a handler that keeps that thread busy also delays this wait.
        auto ready = [&] { return closed_ || pending_[id].has_value(); };
        if (timeoutMs < 0)
            answered_.wait(lock, ready);
        else
            answered_.wait_until(lock, deadline, ready);
        // Still empty after a timeout or the end of the loop, which is what the caller gets. The
        // entry is removed either way, so `pending_` does not grow with unanswered requests.
        auto answer = std::move(pending_[id]);
        pending_.erase(id);
        return answer;
    }

    // Writes one message as one line, with "jsonrpc": "2.0".
    void send(const Json& message)
    {
        // Works on a copy of the members, so the caller's message is unchanged. `message` must be
        // an object.
        JsonObject members = message.asObject();
        members["jsonrpc"] = "2.0";
        std::string text = qx::plugin::json::dump(Json(std::move(members)));
        // Text is built before the lock is taken; the lock covers the whole line, which may need
        // several writes, so answers from different threads do not interleave.
        std::lock_guard lock(writeMutex_);
        writeLine(text);
    }

    void reply(const Json& id, Json result) { send(JsonObject{{"id", id}, {"result", std::move(result)}}); }

    void replyError(const Json& id, int code, std::string message)
    {
        send(JsonObject{{"error", JsonObject{{"code", code}, {"message", std::move(message)}}}, {"id", id}});
    }

    // The Chinese text when the locale is exactly "zh", else the English one.
    std::string tr(const char* zh, const char* en) const { return locale == "zh" ? zh : en; }

    // These are filled by "initialize" and updated by later messages on the loop thread, without a
    // lock. They hold only their defaults until initialized() is called.
    Json settings;
    std::string locale = "zh";
    std::string theme = "light";
    Json appearanceValue;
    Json capabilities;
    std::string pluginDir;
    std::string dataDir;

protected:
    // One input line without its LF (and one CR before it). False at the end
    // of input or a read failure, or when `timeoutMs` passed without a line;
    // a last fragment without LF is dropped.
    bool readLine(std::string& line, int timeoutMs = -1)
    {
        for (;;) {
            // The search starts at `scanned_`, so a long line arriving in many blocks is not
            // searched from its beginning after each one.
            if (auto at = buffer_.find('\n', scanned_); at != std::string::npos) {
                // Either the end of a line already being dropped, or a line whose last block
                // brought both the excess and the LF. A line of exactly 16777216 bytes is still
                // returned.
                if (dropping_ || at > lineLimit) {
                    // The view points into `buffer_`, so the line must be logged before the erase.
                    dropLongLine(std::string_view(buffer_).substr(0, at));
                    buffer_.erase(0, at + 1);
                    scanned_ = 0;
                    continue;
                }
                line.assign(buffer_, 0, at);
                buffer_.erase(0, at + 1);
                scanned_ = 0;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            scanned_ = buffer_.size();
            // Emptying the buffer here on every pass keeps memory near `lineLimit` plus one block,
            // however long the line gets.
            if (dropping_ || scanned_ > lineLimit) {
                // Only the start of an over-long line is kept, for its log line.
                if (!dropping_)
                    droppedStart_.assign(buffer_, 0, 200);
                dropping_ = true;
                buffer_.clear();
                scanned_ = 0;
            }
            // Tested only after the search for LF, so that every complete line read before the end
            // is handed out first. The flag stays set, and later calls do not touch the descriptor
            // again.
            if (endOfInput_) {
                line = std::move(buffer_);
                buffer_.clear();
                scanned_ = 0;
                return false;
            }
            // A negative timeout skips the poll and lets read() block.
            if (timeoutMs >= 0) {
                pollfd entry{input_, POLLIN, 0};
                int ready = ::poll(&entry, 1, timeoutMs);
                if (ready == 0)
                    return false;
            }
            char block[16384];
            ssize_t n = ::read(input_, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input (0) and a read error (negative) are treated alike; the next pass of the
            // loop returns false.
            if (n <= 0)
                endOfInput_ = true;
            else
                buffer_.append(block, static_cast<size_t>(n));
        }
    }

    bool writeLine(std::string text)
    {
        text += '\n';
        size_t done = 0;
        // write() may take only part of the text, for example on a full pipe; the loop goes on
        // from the first byte not yet written and repeats a call broken off by a signal.
        while (done < text.size()) {
            ssize_t n = ::write(output_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Parses and runs one line; true when the loop must end.
    bool handleLine(const std::string& line)
    {
        if (trim(line).empty())
            return false;
        // Numbers as written, so that an id such as 1.0 or -0 is answered as it came.
        auto parsed = qx::plugin::json::parse(line, nullptr, qx::plugin::json::Numbers::asWritten);
        if (!parsed || parsed->kind() != qx::plugin::json::Kind::Object) {
            log("quillet.h: not JSON: " + line.substr(0, 200));
            return false;
        }
        std::string method = parsed->get("method").asString();
        Json id = parsed->get("id");
        // Set by dispatch() once an answer was sent or handed to a callback, so that an exception
        // after that point is logged but not answered a second time.
        bool handled = false;
        try {
            return dispatch(method, id, parsed->get("params"), handled);
        } catch (const std::exception& e) {
            log("quillet.h: " + method + " threw: " + e.what());
        } catch (...) {
            log("quillet.h: " + method + " threw");
        }
        if (!handled && !id.isNull()) {
            // The host gets a normal answer to "shutdown" even when the override threw, and the
            // loop ends all the same. Other failed requests get -32603, the JSON-RPC code for an
            // internal error; a notification only leaves the log line.
            if (method == "shutdown")
                reply(id, JsonObject{});
            else
                replyError(id, -32603, "Internal error");
        }
        return method == "shutdown";
    }

    // True when the line answered a pending request of ours and was taken.
    bool matchResponse(const std::string& line)
    {
        {
            std::lock_guard lock(stateMutex_);
            // With nothing pending no line can be an answer, which spares parsing each ordinary
            // line twice.
            if (pending_.empty())
                return false;
        }
        auto parsed = qx::plugin::json::parse(line);
        // A "method" marks a request from the host. Its id may equal one of ours, since both sides
        // number independently, so it must not be taken for an answer. Our own ids are integers,
        // hence the test for a number.
        if (!parsed || parsed->kind() != qx::plugin::json::Kind::Object || parsed->contains("method")
            || parsed->get("id").kind() != qx::plugin::json::Kind::Number)
            return false;
        {
            std::lock_guard lock(stateMutex_);
            // Looked up anew under the lock, which was released for parsing: a waiter may have
            // timed out and erased its entry meanwhile.
            auto entry = pending_.find(parsed->get("id").asInt());
            if (entry == pending_.end())
                return false;
            entry->second
                = parsed->contains("error") ? Json(JsonObject{{"error", parsed->get("error")}}) : parsed->get("result");
        }
        // Wakes all waiters, because they share one condition variable and each checks only its
        // own id.
        answered_.notify_all();
        return true;
    }

private:
    bool nextLine(std::string& line, int timeoutMs)
    {
        // Queued lines were read before whatever is still in the buffer, so taking them first
        // keeps the order of arrival.
        if (!queued_.empty()) {
            line = std::move(queued_.front());
            queued_.pop_front();
            return true;
        }
        return readLine(line, timeoutMs);
    }

    // Takes the answer out and forgets the request. Empty both while the answer is awaited and
    // when the id is not pending.
    std::optional<Json> takeAnswer(std::int64_t id)
    {
        std::lock_guard lock(stateMutex_);
        auto entry = pending_.find(id);
        if (entry == pending_.end() || !entry->second)
            return std::nullopt;
        auto answer = std::move(entry->second);
        pending_.erase(entry);
        return answer;
    }

    static std::string text(const Json& params, const char* name) { return params.get(name).asString(); }

    // Ends an over-long line whose last bytes are `tail`.
    void dropLongLine(std::string_view tail)
    {
        // When nothing was dropped before, the whole line is in `tail` and its start is taken from
        // there; otherwise `droppedStart_` was saved when the limit was passed.
        if (!dropping_)
            droppedStart_.assign(tail.substr(0, 200));
        log("quillet.h: dropped a line longer than " + std::to_string(lineLimit) + " bytes: " + droppedStart_);
        dropping_ = false;
        droppedStart_.clear();
    }

    // Runs one request or notification; true only for "shutdown".
    bool dispatch(const std::string& method, const Json& id, const Json& params, bool& handled)
    {
        // A message without an id is a notification and must get no answer, not even an error.
        const bool answers = !id.isNull();
        auto answer = [&](Json result) {
            if (answers)
                reply(id, std::move(result));
            handled = true;
        };
        if (method == "initialize") {
            settings = params.get("settings");
            locale = text(params, "locale");
            theme = text(params, "theme");
            appearanceValue = params.get("appearance");
            pluginDir = text(params, "pluginDir");
            dataDir = text(params, "dataDir");
            capabilities = params.get("capabilities");
            answer(JsonObject{{"name", this->id()}, {"protocolVersion", "1"}});
            // Called after the answer is sent, so that an exception thrown here is only logged and
            // the host already has its reply when initialized() sends requests.
            initialized();
        } else if (method == "query") {
            Query query;
            query.queryId = params.get("queryId").asInt(0);
            query.command = text(params, "command");
            query.trigger = text(params, "trigger");
            query.keyword = text(params, "keyword");
            query.text = text(params, "text");
            query.raw = text(params, "raw");
            query.source = text(params, "source");
            if (params.get("filters").kind() == qx::plugin::json::Kind::Object)
                query.filters = params.get("filters");
            const Json& limit = params.get("limit");
            // Clamped before narrowing: 5000000000 becomes 2147483647, where a plain cast would
            // wrap to 705032704.
            if (limit.kind() == qx::plugin::json::Kind::Number)
                query.limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(limit.asInt(), INT32_MIN, INT32_MAX));
            for (const auto& element : params.get("match").asArray())
                query.match.push_back(element.asString());
            // Takes the id by value, as the callback may run long after this call returned, and on
            // another thread, since send() locks. Call it once per query: each call writes an
            // answer.
            queryAsync(query, [this, id](Json result) {
                if (!id.isNull())
                    reply(id, std::move(result));
            });
            // Set only after queryAsync() returned, so an exception out of it is answered with an
            // internal error. An override must therefore not throw once it has replied or kept the
            // callback for later.
            handled = true;
        } else if (method == "action") {
            ActionRequest request;
            request.command = text(params, "command");
            request.action = text(params, "action");
            request.text = text(params, "text");
            request.item = params.get("item");
            request.trigger = text(params, "trigger");
            for (const auto& element : params.get("files").asArray())
                request.files.push_back(element.asString());
            actionAsync(request, [this, id](std::vector<Json> effects) {
                if (!id.isNull())
                    reply(id, JsonObject{{"effects", JsonArray(std::move(effects))}});
            });
            handled = true;
        } else if (method == "details") {
            auto result = details(params.get("item"), text(params, "text"));
            if (result) {
                answer(std::move(*result));
            } else {
                // An empty optional, the default of details(), tells the host that the plug-in
                // does not offer this method.
                if (answers)
                    replyError(id, -32601, "Method not found: details");
                handled = true;
            }
        } else if (method == "cancel") {
            cancel(params.get("queryId").asInt(0));
        } else if (method == "settingsChanged") {
            // Stored before the call, so an override sees the new values in `settings` as well as
            // in its parameter.
            settings = params.get("settings");
            settingsChanged(settings);
        } else if (method == "appearance") {
            if (params.get("locale").kind() == qx::plugin::json::Kind::String)
                locale = params.get("locale").asString();
            if (params.get("theme").kind() == qx::plugin::json::Kind::String)
                theme = params.get("theme").asString();
            // Here the whole parameter object is kept, while "initialize" stores only its
            // "appearance" member. Locale and theme change only when given as strings.
            appearanceValue = params;
            appearance();
        } else if (method == "hotkey") {
            hotkey(text(params, "key"));
        } else if (method == "ui/event") {
            uiEvent(params);
        } else if (method == "pictureEdited") {
            pictureEdited(params);
        } else if (method == "showSettings") {
            // Answered first, so the host does not wait while the settings are being shown.
            answer(JsonObject{});
            showSettings();
        } else if (method == "shutdown") {
            // Runs before the answer, so the host learns of the shutdown only when the plug-in's
            // own cleanup is over.
            shutdown();
            answer(JsonObject{});
            return true;
        } else {
            if (answers)
                replyError(id, -32601, "Method not found: " + method);
            handled = true;
        }
        return false;
    }

    int input_;
    std::string buffer_;
    // Bytes at the start of the buffer that hold no LF.
    std::size_t scanned_ = 0;
    // The current line is over-long: its bytes are dropped as they come.
    bool dropping_ = false;
    std::string droppedStart_;
    bool endOfInput_ = false;
    int output_;
    std::mutex writeMutex_;
    // Lines read by request() on the loop thread that were not answers. Used without a lock, as is
    // the input buffer, because one thread does the reading.
    std::deque<std::string> queued_;
    std::int64_t nextRequestId_ = 1;
    // Starts as the constructing thread, so a request() made there before run() reads its own
    // answer.
    std::thread::id loopThread_ = std::this_thread::get_id();
    std::mutex stateMutex_;
    std::condition_variable answered_;
    // By request id: an empty value is still waiting, a filled one has its answer. Guarded by
    // `stateMutex_`, together with `closed_` and `nextRequestId_`.
    std::map<std::int64_t, std::optional<Json>> pending_;
    bool closed_ = false;
};

} // namespace quillet

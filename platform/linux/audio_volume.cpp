/*
 * Reads and sets the level and mute of the sound server's default output, and tells a listener
 * when they change. read, setLevel and setMute each take the mainloop's lock, ask the server
 * afresh which output is the default and what state it is in, and act on that answer. Requests are
 * asynchronous: finish sleeps until a callback on the mainloop's own thread signals. Change events
 * arrive on that thread too and are compared with the state last seen; one that matches a change
 * made here is reported with that caller's context.
 */
#include "qx/platform/audio.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <dlfcn.h>
#include <mutex>

// The sound server's client library is loaded when first needed, so the
// programs that link this layer run without it.
namespace qx::platform::audio {

namespace {

// decltype takes the signatures from the library's headers without referring to a symbol at link
// time. The slots may be called only when loaded is true; a partly bound table leaves it false.
struct Pulse {
    decltype(&pa_threaded_mainloop_new) mainloopNew = nullptr;
    decltype(&pa_threaded_mainloop_free) mainloopFree = nullptr;
    decltype(&pa_threaded_mainloop_start) mainloopStart = nullptr;
    decltype(&pa_threaded_mainloop_stop) mainloopStop = nullptr;
    decltype(&pa_threaded_mainloop_lock) lock = nullptr;
    decltype(&pa_threaded_mainloop_unlock) unlock = nullptr;
    decltype(&pa_threaded_mainloop_wait) wait = nullptr;
    decltype(&pa_threaded_mainloop_signal) signal = nullptr;
    decltype(&pa_threaded_mainloop_get_api) api = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_context_connect) connect = nullptr;
    decltype(&pa_context_disconnect) disconnect = nullptr;
    decltype(&pa_context_get_state) state = nullptr;
    decltype(&pa_context_set_state_callback) setStateCallback = nullptr;
    decltype(&pa_context_set_subscribe_callback) setSubscribeCallback = nullptr;
    decltype(&pa_context_subscribe) subscribe = nullptr;
    decltype(&pa_context_get_server_info) serverInfo = nullptr;
    decltype(&pa_context_get_sink_info_by_name) sinkInfo = nullptr;
    decltype(&pa_context_set_sink_volume_by_name) setSinkVolume = nullptr;
    decltype(&pa_context_set_sink_mute_by_name) setSinkMute = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;
    decltype(&pa_operation_get_state) operationState = nullptr;
    decltype(&pa_cvolume_avg) volumeAverage = nullptr;
    decltype(&pa_cvolume_scale) volumeScale = nullptr;
    bool loaded = false;
};

const Pulse& pulse()
{
    // The initializer runs once even when several threads arrive together, so a failed load is
    // remembered and not tried again. The handle is never closed, which keeps the bound pointers
    // valid.
    static const Pulse library = [] {
        Pulse p;
        void* handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return p;
        bool all = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
            all = all && slot;
        };
        bind(p.mainloopNew, "pa_threaded_mainloop_new");
        bind(p.mainloopFree, "pa_threaded_mainloop_free");
        bind(p.mainloopStart, "pa_threaded_mainloop_start");
        bind(p.mainloopStop, "pa_threaded_mainloop_stop");
        bind(p.lock, "pa_threaded_mainloop_lock");
        bind(p.unlock, "pa_threaded_mainloop_unlock");
        bind(p.wait, "pa_threaded_mainloop_wait");
        bind(p.signal, "pa_threaded_mainloop_signal");
        bind(p.api, "pa_threaded_mainloop_get_api");
        bind(p.contextNew, "pa_context_new");
        bind(p.contextUnref, "pa_context_unref");
        bind(p.connect, "pa_context_connect");
        bind(p.disconnect, "pa_context_disconnect");
        bind(p.state, "pa_context_get_state");
        bind(p.setStateCallback, "pa_context_set_state_callback");
        bind(p.setSubscribeCallback, "pa_context_set_subscribe_callback");
        bind(p.subscribe, "pa_context_subscribe");
        bind(p.serverInfo, "pa_context_get_server_info");
        bind(p.sinkInfo, "pa_context_get_sink_info_by_name");
        bind(p.setSinkVolume, "pa_context_set_sink_volume_by_name");
        bind(p.setSinkMute, "pa_context_set_sink_mute_by_name");
        bind(p.operationUnref, "pa_operation_unref");
        bind(p.operationState, "pa_operation_get_state");
        bind(p.volumeAverage, "pa_cvolume_avg");
        bind(p.volumeScale, "pa_cvolume_scale");
        p.loaded = all;
        return p;
    }();
    return library;
}

// What the default output was last seen as.
struct Seen {
    // Takes part in the comparison, so a state marked invalid equals no real reading and the next
    // one counts as a change.
    bool valid = false;
    pa_volume_t level = 0;
    bool muted = false;
    bool operator==(const Seen&) const = default;
};

} // namespace

struct OutputVolumeControl::State {
    const Pulse& p = pulse();
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    Events events;

    // Guarded by the mainloop's lock.
    std::string defaultSink;
    Seen seen;
    // What the recent own changes should leave, with their contexts.
    std::deque<std::pair<Seen, std::uint64_t>> expected;

    // Keeps the last four. A change that leaves the output as it was never finds its match in
    // changed, so its entry would otherwise stay for good.
    void expect(const Seen& state, std::uint64_t context)
    {
        expected.emplace_back(state, context);
        if (expected.size() > 4)
            expected.pop_front();
    }

    bool alive() const
    {
        const pa_context_state_t s = p.state(context);
        return s != PA_CONTEXT_FAILED && s != PA_CONTEXT_TERMINATED;
    }

    // Runs an operation to its end (the mainloop's lock held).
    bool finish(pa_operation* operation)
    {
        if (!operation)
            return false;
        // wait gives up the lock while it sleeps, which lets the callbacks run, and holds it again
        // on return. Any signal wakes it, also one meant for something else, so the operation is
        // looked at again each time; alive ends the loop when the connection is lost. This must
        // not run on the mainloop's thread, which would wait for itself.
        while (p.operationState(operation) == PA_OPERATION_RUNNING && alive())
            p.wait(mainloop);
        const bool done = p.operationState(operation) == PA_OPERATION_DONE;
        p.operationUnref(operation);
        return done && alive();
    }

    struct SinkQuery {
        State* state = nullptr;
        bool found = false;
        pa_cvolume volume{};
        bool muted = false;
        std::string description;
    };

    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata)
    {
        auto* query = static_cast<SinkQuery*>(userdata);
        // A found sink comes in a call of its own, followed by a closing call with eol set; on an
        // error only the closing call comes and found stays false. The values are copied because
        // info is valid only during the callback.
        if (!eol && info) {
            query->found = true;
            query->volume = info->volume;
            query->muted = info->mute != 0;
            query->description = info->description ? info->description : info->name;
        }
        if (eol)
            query->state->p.signal(query->state->mainloop, 0);
    }

    static void onServer(pa_context*, const pa_server_info* info, void* userdata)
    {
        auto* state = static_cast<State*>(userdata);
        state->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        state->p.signal(state->mainloop, 0);
    }

    static void onSuccess(pa_context*, int, void* userdata)
    {
        auto* state = static_cast<State*>(userdata);
        state->p.signal(state->mainloop, 0);
    }

    static void onState(pa_context*, void* userdata)
    {
        auto* state = static_cast<State*>(userdata);
        // A lost connection has to wake the waiters too, or the loops in finish and connect would
        // sleep on.
        state->p.signal(state->mainloop, 0);
    }

    // A change event, on the mainloop's thread: the server's default may
    // have moved, a sink came, went or changed.
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t, void* userdata)
    {
        auto* state = static_cast<State*>(userdata);
        const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER
            || (facility == PA_SUBSCRIPTION_EVENT_SINK && kind != PA_SUBSCRIPTION_EVENT_CHANGE)) {
            // What was seen may belong to an output that is no longer the default. Once it is
            // invalid, the next reading is reported even if its level and mute equal the old ones.
            state->seen.valid = false;
            if (state->events.outputChanged)
                state->events.outputChanged();
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK || state->defaultSink.empty())
            return;
        // Which change it was shows only in the sink's new state.
        auto* query = new SinkQuery;
        query->state = state;
        // finish can't be used here, as this is the thread that delivers the answer. The query is
        // on the heap because it outlives this function, and the lambda frees it in the closing
        // call.
        pa_operation* operation = state->p.sinkInfo(
            context, state->defaultSink.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                auto* query = static_cast<SinkQuery*>(userdata);
                if (!eol && info) {
                    query->state->changed(info->volume, info->mute != 0);
                    return;
                }
                delete query;
            },
            query);
        // Dropping the reference doesn't cancel the request. Without an operation the lambda is
        // never called, so the query is freed here.
        if (operation)
            state->p.operationUnref(operation);
        else
            delete query;
    }

    void changed(const pa_cvolume& volume, bool muted)
    {
        const Seen now{true, p.volumeAverage(&volume), muted};
        if (now == seen)
            return;
        std::uint64_t context = 0;
        // Entries older than the match go as well: with three own changes waiting and the state of
        // the third one seen, all three are dropped and the listener is called once, with the
        // third context. Without a match the context stays 0 and the entries are kept.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it->first == now) {
                context = it->second;
                expected.erase(expected.begin(), it + 1);
                break;
            }
        }
        seen = now;
        if (events.volumeChanged)
            events.volumeChanged(context);
    }

    // The default output's state (the lock held).
    media::HResult query(SinkQuery& result)
    {
        if (!alive())
            return noServerResult;
        if (!finish(p.serverInfo(context, &State::onServer, this)))
            return noServerResult;
        if (defaultSink.empty())
            return notFoundResult;
        result.state = this;
        // The output can disappear between the two requests; while the connection is alive that
        // counts as not found.
        if (!finish(p.sinkInfo(context, defaultSink.c_str(), &State::onSink, &result)))
            return alive() ? notFoundResult : noServerResult;
        return result.found ? media::okResult : notFoundResult;
    }
};

OutputVolumeControl::OutputVolumeControl()
    : state_(std::make_unique<State>())
{
}

// Also clears up after a connect that stopped half-way, when there may be no mainloop or no
// context yet.
OutputVolumeControl::~OutputVolumeControl()
{
    State& s = *state_;
    if (!s.mainloop)
        return;
    s.p.lock(s.mainloop);
    if (s.context) {
        // The callbacks go first, because disconnecting changes the state and would call onState.
        s.p.setSubscribeCallback(s.context, nullptr, nullptr);
        s.p.setStateCallback(s.context, nullptr, nullptr);
        s.p.disconnect(s.context);
        s.p.contextUnref(s.context);
    }
    s.p.unlock(s.mainloop);
    // Stopping waits for the thread to end, and the thread needs the lock to get there, so the
    // lock is given up before.
    s.p.mainloopStop(s.mainloop);
    s.p.mainloopFree(s.mainloop);
}

// error must not be null. It holds noServerResult from the start, so each early return reports
// that.
std::unique_ptr<OutputVolumeControl> OutputVolumeControl::connect(Events events, media::HResult* error)
{
    *error = noServerResult;
    if (!pulse().loaded)
        return nullptr;
    std::unique_ptr<OutputVolumeControl> control(new OutputVolumeControl);
    State& s = *control->state_;
    s.events = std::move(events);
    s.mainloop = s.p.mainloopNew();
    if (!s.mainloop)
        return nullptr;
    s.context = s.p.contextNew(s.p.api(s.mainloop), "Quillet");
    if (!s.context)
        return nullptr;
    // Set before connecting, so that the first change of state already signals. The thread isn't
    // running yet, so no lock is needed.
    s.p.setStateCallback(s.context, &State::onState, &s);
    if (s.p.connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || s.p.mainloopStart(s.mainloop) < 0)
        return nullptr;
    s.p.lock(s.mainloop);
    while (s.p.state(s.context) != PA_CONTEXT_READY && s.alive())
        s.p.wait(s.mainloop);
    bool ready = s.p.state(s.context) == PA_CONTEXT_READY;
    if (ready) {
        // Subscribing comes before the first reading, so that a change made in between isn't
        // missed.
        s.p.setSubscribeCallback(s.context, &State::onEvent, &s);
        ready = s.finish(s.p.subscribe(s.context,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
            &State::onSuccess, &s));
    }
    // Changes are told against what the output is now.
    if (State::SinkQuery sink; ready && s.query(sink) == media::okResult)
        s.seen = {true, s.p.volumeAverage(&sink.volume), sink.muted};
    s.p.unlock(s.mainloop);
    // Only the connection and the subscription decide here: without a default output the control
    // is still returned, with seen left invalid.
    if (!ready)
        return nullptr;
    *error = media::okResult;
    return control;
}

media::HResult OutputVolumeControl::read(OutputVolume* volume)
{
    State& s = *state_;
    s.p.lock(s.mainloop);
    State::SinkQuery sink;
    const media::HResult result = s.query(sink);
    if (result == media::okResult) {
        const pa_volume_t average = s.p.volumeAverage(&sink.volume);
        // An amplified output reads above 1, such as 98304 / 65536 = 1.5, while setLevel stops at
        // 1.
        volume->level = static_cast<float>(average) / static_cast<float>(PA_VOLUME_NORM);
        volume->muted = sink.muted;
        volume->name = sink.description;
    }
    s.p.unlock(s.mainloop);
    return result;
}

media::HResult OutputVolumeControl::setLevel(float level, std::uint64_t context)
{
    State& s = *state_;
    s.p.lock(s.mainloop);
    State::SinkQuery sink;
    media::HResult result = s.query(sink);
    if (result == media::okResult) {
        const auto target = static_cast<pa_volume_t>(std::lround(std::clamp(level, 0.0f, 1.0f) * PA_VOLUME_NORM));
        // Brings the loudest channel to the target and keeps the balance: channels of 65536 and
        // 32768 with level 0.5, a target of 32768, become 32768 and 16384.
        s.p.volumeScale(&sink.volume, target);
        // Noted before the request is sent, since the change event can arrive while finish waits.
        // The average, 24576 in that example, is what changed will compute.
        s.expect({true, s.p.volumeAverage(&sink.volume), sink.muted}, context);
        if (!s.finish(s.p.setSinkVolume(s.context, s.defaultSink.c_str(), &sink.volume, &State::onSuccess, &s)))
            result = s.alive() ? media::failResult : noServerResult;
    }
    s.p.unlock(s.mainloop);
    return result;
}

media::HResult OutputVolumeControl::setMute(bool muted, std::uint64_t context)
{
    State& s = *state_;
    s.p.lock(s.mainloop);
    State::SinkQuery sink;
    media::HResult result = s.query(sink);
    // No request is sent and no expectation queued, which could otherwise be matched by someone
    // else's later change.
    if (result == media::okResult && sink.muted == muted) {
        result = unchangedResult;
    } else if (result == media::okResult) {
        s.expect({true, s.p.volumeAverage(&sink.volume), muted}, context);
        if (!s.finish(s.p.setSinkMute(s.context, s.defaultSink.c_str(), muted ? 1 : 0, &State::onSuccess, &s)))
            result = s.alive() ? media::failResult : noServerResult;
    }
    s.p.unlock(s.mainloop);
    return result;
}

} // namespace qx::platform::audio

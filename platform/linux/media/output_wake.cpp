#include "qx/platform/audio.h"

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace qx::platform::audio {

// The server is reached through its asynchronous interface on a loop thread
// of its own, so that a server that does not answer holds up nobody.
struct OutputWake::State {
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr; // made on the loop thread once the context is ready

    ~State()
    {
        if (mainloop)
            pa_threaded_mainloop_stop(mainloop);
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (mainloop)
            pa_threaded_mainloop_free(mainloop);
    }
};

namespace {

void dropSound(pa_stream* stream, std::size_t, void*)
{
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0)
        pa_stream_drop(stream);
}

// A monitor capture asking for the same 10 ms packets a recording's does,
// so that the device renders at that pace.
void contextChanged(pa_context* context, void* user)
{
    pa_stream*& stream = *static_cast<pa_stream**>(user);
    if (pa_context_get_state(context) != PA_CONTEXT_READY || stream)
        return;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    stream = pa_stream_new(context, "system sound", &spec, nullptr);
    if (!stream)
        return;
    pa_stream_set_read_callback(stream, dropSound, nullptr);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = 480 * 4;
    pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &attributes, PA_STREAM_ADJUST_LATENCY);
}

} // namespace

OutputWake::OutputWake()
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.mainloop = pa_threaded_mainloop_new();
    if (!s.mainloop)
        return;
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.mainloop), "Quillet");
    if (!s.context)
        return;
    pa_context_set_state_callback(s.context, contextChanged, &s.stream);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    pa_threaded_mainloop_start(s.mainloop);
}

OutputWake::~OutputWake() = default;

} // namespace qx::platform::audio

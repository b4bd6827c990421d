// A stand-in runtime library that serves no API version this code asks for.
#include <cstdint>

namespace {

struct Base {
    const void* (*getApi)(uint32_t);
    const char* (*version)();
};

const void* noApi(uint32_t)
{
    return nullptr;
}

const char* version()
{
    return "0.1.0";
}

const Base base{noApi, version};

} // namespace

extern "C" __attribute__((visibility("default"))) const Base* OrtGetApiBase()
{
    return &base;
}

// Embree device and error reporting.
#include "core/framework/embree_device.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace quorvel::embree {

namespace {

RTCDevice the_device = nullptr;
std::mutex error_mutex;
std::string pending_error;

void on_error(void*, RTCError, const char* message)
{
    std::lock_guard<std::mutex> lock(error_mutex);
    if (pending_error.empty())
        pending_error = message ? message : "unknown";
}

} // namespace

void init_device()
{
    release_device();
    the_device = rtcNewDevice(nullptr);
    if (!the_device)
        throw std::runtime_error("Embree error: " + std::to_string(rtcGetDeviceError(nullptr)));
    rtcSetDeviceErrorFunction(the_device, on_error, nullptr);
    check_error();
}

void release_device()
{
    if (the_device) {
        rtcReleaseDevice(the_device);
        the_device = nullptr;
    }
}

RTCDevice device() { return the_device; }

void check_error()
{
    std::string message;
    {
        std::lock_guard<std::mutex> lock(error_mutex);
        message.swap(pending_error);
    }
    if (!message.empty())
        throw std::runtime_error("Embree error: " + message);
}

} // namespace quorvel::embree

// Feeds arbitrary bytes to the fake host as a scene document: it is refused with an exception or builds a
// scene, which the adapter then exports whatever it holds, without crashing or reading out of bounds.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "host_model.h"
#include "modo_host.h"
#include "scene_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    boost::property_tree::ptree document;
    std::unique_ptr<modo_standin::scene_t> scene;
    try {
        scene = modo_sim::read_scene(in, document);
    } catch (const std::exception&) {
        return 0;
    }
    modo_standin::host().current_scene = scene.get();
    QuorvelModo::modo_host_t* adapter = QuorvelModo::create_modo_host();
    adapter->create_scene(nullptr);
    adapter->release();
    modo_standin::host().current_scene = nullptr;
    return 0;
}

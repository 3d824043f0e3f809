// The engine core: initialisation and shutdown, the engine set and edit nesting.
#include "core/framework/core.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <openvdb/openvdb.h>
#include <tbb/info.h>

#include "core/framework/embree_device.h"
#include "core/framework/legacy_block_pool.h"
#include "core/framework/object_factory.h"
#include "core/framework/preview_requests.h"

namespace quorvel {

namespace {

// constant-initialised: an announcement made while the library loads finds it whatever the order
preview_manager_maker_t announced_preview_manager_maker = nullptr;

} // namespace

preview_manager_announcement_t::preview_manager_announcement_t(preview_manager_maker_t maker)
{
    announced_preview_manager_maker = maker;
}

core_t& core()
{
    // created with the library's static objects, destroyed at unload
    static core_t the_core;
    return the_core;
}

void core_t::init()
{
    if (initialisations_ > 0) {
        ++initialisations_;
        return;
    }
    embree::init_device();
    try {
        openvdb::initialize();
        default_threads_ = std::max(1, tbb::info::default_concurrency());

        if (announced_preview_manager_maker)
            preview_manager_ =
                announced_preview_manager_maker(static_cast<std::uint64_t>(std::max(1, default_threads_ / 4)));

        iface::iptr<iface::i_object_factory_t> factory;
        if (!object_factory_t::create(nullptr, iface::i_object_factory_t::iid, factory.slot()))
            throw std::runtime_error("the class registry could not be made");
        object_factory_ = factory;
    } catch (...) {
        preview_manager_.reset();
        embree::release_device();
        throw;
    }
    initialisations_ = 1;
}

void core_t::exit()
{
    if (initialisations_ == 0 || --initialisations_ > 0)
        return;
    preview_manager_.reset();
    legacy_block_pool::clear();
    embree::release_device();
}

void core_t::begin_edit()
{
    edit_depth_.fetch_add(1);
    if (edit_depth_.load() > 1)
        return;
    for (i_engine_t* engine : engines_)
        engine->pause();
}

void core_t::end_edit()
{
    // engines resume while the depth still reads 1
    if (edit_depth_.load() == 1)
        for (i_engine_t* engine : engines_)
            engine->resume();
    edit_depth_.fetch_sub(1);
}

void core_t::stop_engines()
{
    for (i_engine_t* engine : engines_)
        engine->stop();
}

void core_t::node_removed(iface::i_unknown_t* node)
{
    if (preview_manager_)
        preview_manager_->remove_node(node);
}

} // namespace quorvel

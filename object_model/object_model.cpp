// Class information of the object model's classes, the command group, and the printer of interface pointers.
#include <ostream>
#include <typeinfo>

#include <boost/core/demangle.hpp>

#include "object_model/basic_serializer.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/commands.h"
#include "object_model/object_factory.h"
#include "object_model/streams.h"

namespace iface {

any_map make_class_info(const std::string& class_name, guid_set interfaces)
{
    any_map info;
    info["class_name"] = class_name;
    info["supported_interfaces"] = static_cast<const guid_set>(std::move(interfaces));
    return info;
}

const any_map& basic_string_t::class_info()
{
    static const any_map info = make_class_info("basic_string", interface_ids<i_string_t, i_serializable_t>());
    return info;
}

const any_map& basic_unknown_map_t::class_info()
{
    static const any_map info =
        make_class_info("basic_unknown_map", interface_ids<i_unknown_map_t, i_serializable_t>());
    return info;
}

const any_map& basic_ostream_t::class_info()
{
    static const any_map info = make_class_info("basic_ostream", interface_ids<i_ostream_t>());
    return info;
}

const any_map& basic_istream_t::class_info()
{
    static const any_map info = make_class_info("basic_istream", interface_ids<i_istream_t>());
    return info;
}

const any_map& basic_serializer_t::class_info()
{
    static const any_map info = make_class_info("basic_serializer", interface_ids<i_serializer_t>());
    return info;
}

const any_map& basic_object_factory_t::class_info()
{
    static const any_map info = make_class_info("basic_object_factory", interface_ids<i_object_factory_t>());
    return info;
}

const any_map& multi_object_factory_t::class_info()
{
    static const any_map info = make_class_info("multi_object_factory", interface_ids<i_object_factory_t>());
    return info;
}

bool multi_command_t::query_interface(const guid_t& iid, void* out)
{
    release_slot(out);
    if (iid != i_command_t::iid)
        return false;
    *static_cast<i_command_t**>(out) = this;
    add_ref();
    return true;
}

std::int32_t multi_command_t::add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t multi_command_t::release()
{
    // the count this call left: once fetch_sub has given the reference up, another thread may free the object
    const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

void multi_command_t::execute()
{
    for (auto& command : commands_)
        command->execute();
}

void multi_command_t::undo()
{
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
        (*it)->undo();
}

void print_pointer(const i_unknown_t* object, const void* address, std::ostream& out)
{
    if (!object)
        out << "null";
    else
        out << boost::core::demangle(typeid(*object).name()) << " at " << address;
}

} // namespace iface

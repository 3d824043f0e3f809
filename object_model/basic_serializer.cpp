// The object-graph byte format: object references (none, back-reference, new object with its class
// id and part headers), texts as count and bytes, everything little-endian and unpadded.
#include "object_model/basic_serializer.h"

#include <algorithm>
#include <cstring>

#include "object_model/read_text.h"
#include "object_model/streams.h"

namespace iface {

namespace {

// Turns an object graph into a flat record stream and back. When writing, an object gets the next
// number at its first appearance, followed by its parts and body; later references to it carry
// only that number. When reading, the registry makes each new object from its class id, and the
// object is filed under its number before its body is read. Both directions therefore cope with
// cycles, provided that filing comes before the body.
constexpr std::uint32_t tag_none = 0;
constexpr std::uint32_t tag_back_reference = 1;
constexpr std::uint32_t tag_new_object = 2;

struct nesting_guard {
    explicit nesting_guard(unsigned& depth) : depth_(depth)
    {
        if (++depth_ > max_object_nesting) {
            // The destructor does not run when a constructor throws, so the count is taken back by
            // hand. Depth 2000 passes and 2001 throws.
            --depth_;
            throw std::runtime_error("object graph nested too deeply");
        }
    }
    ~nesting_guard() { --depth_; }
    unsigned& depth_;
};

} // namespace

std::size_t pointer_index_map_t::position(const void* key) const
{
    // Objects made one after another lie near each other; keeping neighbours in neighbouring slots
    // keeps a walk over such objects inside the cache. Higher bits are folded in so that addresses far
    // apart still spread.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
    // The mask works only because the table size is a power of two. With 64 slots, addresses
    // 0x1000 and 0x1010 shift to 0x100 and 0x101 and land in slots 0 and 1.
    return static_cast<std::size_t>(bits ^ (bits >> 20) ^ (bits >> 40)) & (slots_.size() - 1);
}

std::uint64_t* pointer_index_map_t::find(const void* key)
{
    if (slots_.empty())
        return nullptr;
    // The probe ends because assign keeps at least half of the slots free. A null key marks a free
    // slot, so callers must pass a real address.
    for (std::size_t i = position(key);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].key == key)
            return &slots_[i].index;
        if (!slots_[i].key)
            return nullptr;
    }
}

bool pointer_index_map_t::assign(const void* key, std::uint64_t index)
{
    if (std::uint64_t* found = find(key)) {
        *found = index;
        return false;
    }
    // Keeps the table at most half full: 64 slots take 32 keys, and the 33rd (66 > 64) doubles it
    // first. An empty table grows here too, before position needs its size.
    if (2 * (size_ + 1) > slots_.size())
        grow();
    std::size_t i = position(key);
    while (slots_[i].key)
        i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {key, index};
    ++size_;
    return true;
}

void pointer_index_map_t::grow()
{
    // After the swap, `old` holds the previous slots and slots_ the larger empty table.
    std::vector<slot_t> old(std::max<std::size_t>(64, slots_.size() * 2), slot_t{nullptr, 0});
    old.swap(slots_);
    for (const slot_t& slot : old) {
        if (!slot.key)
            continue;
        // The wider mask can change a key's slot, so each one is placed anew. Keys are already
        // unique, so only a free slot is looked for.
        std::size_t i = position(slot.key);
        while (slots_[i].key)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }
}

void basic_serializer_imp_t::write(const void* data, std::size_t n)
{
    if (!output_)
        throw std::logic_error("serializer was made for reading");
    output_->write(data, n);
}

void basic_serializer_imp_t::read(void* data, std::size_t n)
{
    if (!input_)
        throw std::logic_error("serializer was made for writing");
    input_->read(data, n);
}

void basic_serializer_imp_t::write_string(const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    // Catches a size that does not fit 32 bits before any byte goes out: 4294967296 would narrow
    // to 0.
    if (length != text.size())
        throw std::length_error("text too long for the stream format");
    write(&length, sizeof length);
    if (length)
        write(text.data(), length);
}

void basic_serializer_imp_t::read_string(std::string& text)
{
    std::uint32_t length = 0;
    read(&length, sizeof length);
    read_text([this](void* data, std::size_t n) { read(data, n); }, length, text);
}

void basic_serializer_imp_t::write_object(const iptr<i_serializable_t>& object)
{
    if (!object) {
        write(&tag_none, sizeof tag_none);
        return;
    }
    // The table is keyed by the i_unknown_t pointer, since one object may be reached through
    // interface pointers with different addresses.
    auto identity = query<i_unknown_t>(object);
    if (const std::uint64_t* index = write_table_.find(identity.get())) {
        const std::uint32_t record[2] = {tag_back_reference, static_cast<std::uint32_t>(*index)};
        write(record, sizeof record);
        return;
    }
    // The header enters the object in the table before its body is written. If object 0 holds
    // object 1, which points back, the inner reference finds index 0 and the recursion ends.
    write_header(identity);
    object->serialize(self());
}

void basic_serializer_imp_t::write_header(const iptr<i_unknown_t>& object)
{
    auto serializable = query<i_serializable_t>(object);
    if (!serializable)
        throw std::runtime_error("object not serializable");
    // Taken after the serializable check, so a refused object uses up no number, and before the
    // parts, so objects numbered inside write_parts get higher ones.
    const std::uint64_t index = next_index_++;
    if (write_table_.assign(object.get(), index))
        written_.push_back(object);

    // 4 bytes of tag, 4 of index and 16 of class id, copied into a byte array so that no padding
    // can slip in.
    unsigned char header[24];
    const std::uint32_t tag_and_index[2] = {tag_new_object, static_cast<std::uint32_t>(index)};
    const guid_t clsid = serializable->clsid();
    std::memcpy(header, tag_and_index, 8);
    std::memcpy(header + 8, clsid.data, 16);
    write(header, sizeof header);
    serializable->write_parts(self());
}

iptr<i_unknown_t> basic_serializer_imp_t::make_object(const guid_t& clsid, const iptr<i_unknown_t>& outer)
{
    if (!registry_)
        throw std::logic_error("serializer was made for writing");
    iptr<i_unknown_t> object;
    registry_->deserialize(clsid, outer, self(), object);
    // The object itself decides success; the result of the registry's call is not looked at.
    if (!object)
        throw std::runtime_error("object not serializable");
    return object;
}

// Indices need not arrive in order. If a part numbered 1 is read while its owner 0 is still being
// made, 1 goes to the map and 0 then starts the vector. An index met again replaces the earlier
// object in the vector or map, and find_read looks in the vector first.
void basic_serializer_imp_t::remember_read(std::uint64_t index, const iptr<i_unknown_t>& object)
{
    if (index < read_table_.size())
        read_table_[index] = object;
    else if (index == read_table_.size())
        read_table_.push_back(object);
    else
        sparse_read_table_[index] = object;
}

iptr<i_unknown_t> basic_serializer_imp_t::find_read(std::uint64_t index) const
{
    if (index < read_table_.size() && read_table_[index])
        return read_table_[index];
    auto it = sparse_read_table_.find(index);
    return it == sparse_read_table_.end() ? iptr<i_unknown_t>() : it->second;
}

bool basic_serializer_imp_t::read_object(iptr<i_serializable_t>& out)
{
    out.reset();
    std::uint32_t tag = 0;
    read(&tag, sizeof tag);
    // "No object" counts as success, so callers must test `out` as well as the result.
    if (tag == tag_none)
        return true;
    std::uint32_t index = 0;
    read(&index, sizeof index);
    if (tag == tag_back_reference) {
        auto object = find_read(index);
        if (!object)
            throw std::runtime_error("object not deserialized yet");
        out = query<i_serializable_t>(object);
        // False means that the index is known but its object does not answer i_serializable_t,
        // which read_header does not rule out.
        return static_cast<bool>(out);
    }
    // every other tag is a new object, as older writers may have used other values
    guid_t clsid;
    read(clsid.data, sizeof clsid.data);
    // Lives until the return, so it also covers the nested reads made from the object's body.
    nesting_guard guard(nesting_);
    auto object = make_object(clsid, nullptr);
    // entered before its body is read, so references back to it from inside resolve
    remember_read(index, object);
    out = query<i_serializable_t>(object);
    if (!out)
        throw std::runtime_error("object not serializable");
    out->deserialize(self());
    return true;
}

bool basic_serializer_imp_t::read_header(const iptr<i_unknown_t>& outer, iptr<i_unknown_t>& out)
{
    std::uint32_t tag_and_index[2] = {0, 0};
    // The tag is read only to step past it; element 1 is the index under which the object is
    // filed.
    read(tag_and_index, sizeof tag_and_index);
    guid_t clsid;
    read(clsid.data, sizeof clsid.data);
    nesting_guard guard(nesting_);
    out = make_object(clsid, outer);
    remember_read(tag_and_index[1], out);
    return true;
}

// A writer has neither input nor registry, so the reading methods throw std::logic_error on it.
iptr<i_serializer_t> make_writer(const std::shared_ptr<std::ostream>& stream, std::int32_t version)
{
    iptr<i_ostream_t> output;
    basic_ostream_t::create(nullptr, stream, i_ostream_t::iid, output.slot());
    iptr<i_serializer_t> writer;
    basic_serializer_t::create_writer(nullptr, output, version, i_serializer_t::iid, writer.slot());
    return writer;
}

// With a null registry, the first new object in the stream throws std::logic_error from
// make_object.
iptr<i_serializer_t> make_reader(const std::shared_ptr<std::istream>& stream,
                                 const iptr<i_object_factory_t>& registry, std::int32_t version)
{
    iptr<i_istream_t> input;
    basic_istream_t::create(nullptr, stream, i_istream_t::iid, input.slot());
    iptr<i_serializer_t> reader;
    basic_serializer_t::create_reader(nullptr, input, registry, version, i_serializer_t::iid, reader.slot());
    return reader;
}

} // namespace iface

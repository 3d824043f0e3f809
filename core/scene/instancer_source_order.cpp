// Digests of stored content: each object is serialized into a writer that hashes what the class stores
// and replaces every nested object by its own digest; the node body's bookkeeping is skipped.
#include "core/scene/instancer_source_order.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/framework/node.h"
#include "core/scene/surface_instance_base.h"

namespace quorvel {

namespace {

// A 64-bit streaming hash over 8-byte words: only equality and a stable order are asked of it.
class hasher_t {
public:
    // Collects bytes into 8-byte words, so the result does not depend on how the data is cut up: 3
    // bytes followed by 5 hash like 8 at once. With 4 bytes pending, a call with 12 first takes 4
    // to complete a word and then 8 for the next.
    void add(const void* data, std::size_t n)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        length_ += n;
        while (n > 0) {
            const std::size_t take = std::min(n, sizeof pending_ - pending_size_);
            std::memcpy(pending_ + pending_size_, bytes, take);
            pending_size_ += take;
            bytes += take;
            n -= take;
            if (pending_size_ == sizeof pending_) {
                std::uint64_t word;
                std::memcpy(&word, pending_, sizeof word);
                mix(word);
                pending_size_ = 0;
            }
        }
    }
    // Hashes the bytes of the value as they lie in memory, so T must have no padding: padding
    // bytes could differ between equal values.
    template <class T>
    void add_value(const T& value)
    {
        add(&value, sizeof value);
    }
    // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
    // "bc" have the same characters but different lengths.
    void add_text(const std::string& text)
    {
        add_value(static_cast<std::uint64_t>(text.size()));
        add(text.data(), text.size());
    }
    // The leftover bytes are padded with zeros to a full word; mixing in the total length then
    // tells a text from the same text with zero bytes after it. The call changes the state, so it
    // belongs once at the end of a hash.
    std::uint64_t finish()
    {
        std::uint64_t word = 0;
        std::memcpy(&word, pending_, pending_size_);
        mix(word);
        mix(length_);
        std::uint64_t h = state_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }

private:
    // Each step can be undone for a given word, the factor being odd, so two different words
    // entering the same state never leave the same state. The order of the words matters to the
    // result.
    void mix(std::uint64_t word)
    {
        state_ = (state_ ^ word) * 0x9e3779b97f4a7c15ull;
        state_ ^= state_ >> 29;
    }

    std::uint64_t state_ = 0x243f6a8885a308d3ull;
    std::uint64_t length_ = 0;
    unsigned char pending_[8] = {};
    // Between calls this stays from 0 to 7; a full word is mixed in at once and the count returns
    // to 0.
    std::size_t pending_size_ = 0;
};

// Markers that keep different kinds of entries apart in one hash.
enum class entry_t : std::uint8_t { null_object, object, cycle, not_serializable, node, plug };

// Any fixed version: digests are only compared with digests made by the same build.
constexpr std::int32_t digest_stream_version = 0x00010204;

// A writer that hashes what an object writes. The first `skip_bytes` raw bytes and `skip_objects` objects
// are left out (the node body); every later object counts by its digest. With no hasher it only counts.
class digest_writer_imp_t : public iface::inner_t<iface::i_serializer_t> {
public:
    // Both pointers are borrowed and must outlive the writer. A null hasher makes it a counter,
    // used to measure the node body.
    digest_writer_imp_t(iface::i_unknown_t* controller, stored_content_digests_t* digests, hasher_t* hasher,
                        std::uint64_t skip_bytes, std::uint64_t skip_objects)
        : inner_t(controller), digests_(digests), hasher_(hasher), skip_bytes_(skip_bytes), skip_objects_(skip_objects)
    {
    }

    std::uint64_t bytes_seen() const { return bytes_seen_; }
    std::uint64_t objects_seen() const { return objects_seen_; }

    std::int32_t version() override { return digest_stream_version; }
    iface::any_map& params() override { return params_; }
    const iface::any_map& params() const override { return params_; }

    // The skip budget may end inside a write: with 10 bytes left to skip and 16 given, the last 6
    // are hashed. The counter includes skipped bytes, since it measures what was written and not
    // what was hashed.
    void write(const void* data, std::size_t n) override
    {
        bytes_seen_ += n;
        const auto skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_bytes_, n));
        skip_bytes_ -= skipped;
        if (hasher_ && n > skipped)
            hasher_->add(static_cast<const unsigned char*>(data) + skipped, n - skipped);
    }
    // Passes through write, so the length and characters count towards the skipped bytes just as
    // raw data does.
    void write_string(const std::string& text) override
    {
        const auto length = static_cast<std::uint32_t>(text.size());
        write(&length, sizeof length);
        write(text.data(), text.size());
    }
    void write_object(const iface::iptr<iface::i_serializable_t>& object) override
    {
        ++objects_seen_;
        // A skipped object is dropped before its digest is asked for, so the objects that the node
        // body names, its dependents among them, are not walked from here.
        if (skip_objects_ > 0) {
            --skip_objects_;
            return;
        }
        if (!hasher_)
            return;
        if (!object) {
            hasher_->add_value(entry_t::null_object);
            return;
        }
        hasher_->add_value(entry_t::object);
        // Recurses through the shared table: an object reached along several paths is serialized
        // for the first and looked up for the others.
        hasher_->add_value(digests_->of(object.get()));
    }

    // The reading calls and the header calls throw, since a digest has no use for them.
    // stored_order_key catches the exception and falls back to an empty key.
    bool read_object(iface::iptr<iface::i_serializable_t>&) override { throw not_a_reader(); }
    void read_string(std::string&) override { throw not_a_reader(); }
    void read(void*, std::size_t) override { throw not_a_reader(); }
    void write_header(const iface::iptr<iface::i_unknown_t>&) override
    {
        throw std::logic_error("content digest: objects write no headers of their own");
    }
    bool read_header(const iface::iptr<iface::i_unknown_t>&, iface::iptr<iface::i_unknown_t>&) override
    {
        throw not_a_reader();
    }

private:
    static std::logic_error not_a_reader() { return std::logic_error("content digest: the writer cannot read"); }

    stored_content_digests_t* digests_;
    hasher_t* hasher_;
    std::uint64_t skip_bytes_;
    std::uint64_t skip_objects_;
    std::uint64_t bytes_seen_ = 0;
    std::uint64_t objects_seen_ = 0;
    iface::any_map params_;
};

using digest_writer_t = iface::outer_t<digest_writer_imp_t>;

// `*imp` points into the writer and holds no reference, so the counts must be read while the
// returned pointer is still alive.
iface::iptr<iface::i_serializer_t> make_digest_writer(stored_content_digests_t* digests, hasher_t* hasher,
                                                      std::uint64_t skip_bytes, std::uint64_t skip_objects,
                                                      digest_writer_imp_t** imp)
{
    auto* writer = new digest_writer_t(nullptr, digests, hasher, skip_bytes, skip_objects);
    *imp = &writer->imp();
    return iface::iptr<iface::i_serializer_t>(&writer->imp());
}

} // namespace

// Gives the digest of an object, computing it at the first request. Results are kept under the
// object's address without a reference, so they hold only while the objects stay alive and
// unchanged.
std::uint64_t stored_content_digests_t::of(iface::i_unknown_t* object)
{
    // One object can be reached through interface pointers with different addresses; its identity
    // gives the single address needed as a key.
    const iface::iptr<iface::i_unknown_t> identity = iface::query<iface::i_unknown_t>(object);
    if (!identity)
        return 0;
    const void* key = identity.get();
    if (const auto found = done_.find(key); found != done_.end())
        return found->second;
    // A failed insertion means that this object is already being digested further up the call
    // chain. For A to B and back to A, the inner A yields a fixed marker digest, which ends the
    // recursion and is not stored.
    if (!open_.insert(key).second) {
        hasher_t cycle;
        cycle.add_value(entry_t::cycle);
        return cycle.finish();
    }
    struct close_t {
        std::unordered_set<const void*>& open;
        const void* key;
        // Runs on an exception as well, so an object whose serialization failed is not taken for a
        // cycle at the next request.
        ~close_t() { open.erase(key); }
    } close{open_, key};
    const std::uint64_t digest = compute(identity.get());
    done_.emplace(key, digest);
    return digest;
}

// Hashes the class id, then for nodes the plugs with the digests of what is connected, then the
// fields the class writes itself. The order is fixed, since the hash depends on it.
std::uint64_t stored_content_digests_t::compute(iface::i_unknown_t* identity)
{
    hasher_t hasher;
    const auto serializable = iface::query<iface::i_serializable_t>(identity);
    if (!serializable) {
        // Such objects share one digest, so they cannot be told apart by their content.
        hasher.add_value(entry_t::not_serializable);
        return hasher.finish();
    }
    // The class id comes first so that two classes that happen to write the same bytes differ.
    hasher.add(serializable->clsid().data, sizeof(iface::guid_t::data));

    std::uint64_t skip_bytes = 0, skip_objects = 0;
    const auto node = iface::query<api::i_node1_t>(identity);
    // The cast gives null for anything without this node base. The skip counts then stay at 0 and
    // everything the object writes is hashed.
    if (auto* node_base = dynamic_cast<node_imp_t*>(node.get())) {
        hasher.add_value(entry_t::node);
        for (const auto& [index, plug] : node->plugs()) {
            hasher.add_value(entry_t::plug);
            hasher.add_value(index);
            hasher.add_text(plug->name());
            std::vector<std::uint64_t> sources;
            for (const auto& source : plug->connections())
                sources.push_back(of(source.get()));
            // Sorting removes the influence of connection order: sources with digests 9 and 4 hash
            // the same as 4 and 9.
            std::sort(sources.begin(), sources.end());
            // The count marks where one plug's list ends, so a digest cannot pass for part of the
            // next plug.
            hasher.add_value(static_cast<std::uint64_t>(sources.size()));
            for (const std::uint64_t source : sources)
                hasher.add_value(source);
        }
        // the node body (plugs, dependents, flags) is what every node writes first; its length is
        // measured by writing it alone, and the class's own fields follow it
        digest_writer_imp_t* counter = nullptr;
        const auto counting = make_digest_writer(this, nullptr, 0, 0, &counter);
        node_imp_t::write_node(*node_base, counting);
        skip_bytes = counter->bytes_seen();
        skip_objects = counter->objects_seen();
    }
    digest_writer_imp_t* imp = nullptr;
    const auto writer = make_digest_writer(this, &hasher, skip_bytes, skip_objects, &imp);
    // The object writes its node body again here, now as the part to skip. The skip fits because
    // nothing has altered the node since it was measured.
    serializable->serialize(writer);
    return hasher.finish();
}

// Puts the geometry digests in the order of the source's instances, with 0 for an instance of a
// foreign class, and adds the digest of the whole source to separate sources that share geometry.
stored_order_key_t stored_order_key(i_multi_surface_instance_t* source, stored_content_digests_t& digests)
{
    stored_order_key_t key;
    try {
        for (i_surface_instance_t* instance : source->surface_instances()) {
            const auto* base = dynamic_cast<const surface_instance_base_imp_t*>(instance);
            key.geometries.push_back(base ? digests.of(base->geometry()) : 0);
        }
        key.content = digests.of(source);
    } catch (const std::exception&) {
        // Discards the half-filled key. An empty geometry list compares below a non-empty one, so
        // a source that failed moves ahead of those with geometry.
        key = stored_order_key_t{};
    }
    return key;
}

// keys[i] must belong to sources[i], and there must be a key for each source. Indices are sorted
// instead of the pointers, which keeps the two lists in step.
std::vector<i_multi_surface_instance_t*> in_stored_order(const std::vector<i_multi_surface_instance_t*>& sources,
                                                         const std::vector<stored_order_key_t>& keys)
{
    std::vector<std::size_t> order(sources.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Geometries decide first and content breaks ties. For geometries {5}, {3}, {5} with contents
    // 1, 9, 0 the order is 1, 2, 0. Sources with equal keys keep the order in which they were
    // given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(keys[a].geometries, keys[a].content) < std::tie(keys[b].geometries, keys[b].content);
    });
    std::vector<i_multi_surface_instance_t*> ordered;
    ordered.reserve(sources.size());
    for (const std::size_t i : order)
        ordered.push_back(sources[i]);
    return ordered;
}

std::vector<i_multi_surface_instance_t*> in_stored_order(const std::vector<i_multi_surface_instance_t*>& sources)
{
    // One table serves all the sources of this call, so a mesh they share is hashed once. It is
    // gone on return, and the next call starts afresh.
    stored_content_digests_t digests;
    std::vector<stored_order_key_t> keys;
    keys.reserve(sources.size());
    for (i_multi_surface_instance_t* source : sources)
        keys.push_back(stored_order_key(source, digests));
    return in_stored_order(sources, keys);
}

} // namespace quorvel

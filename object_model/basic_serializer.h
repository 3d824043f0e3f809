// Writes graphs of objects to a byte stream and reads them back, keeping object identity.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "object_model/object.h"

namespace iface {

// Limits on what a stream may ask of a reader.
constexpr unsigned max_object_nesting = 2000;

// The write table: object identity to index, open addressing over a flat array (one probe sequence
// per lookup, no allocation per entry).
class pointer_index_map_t {
public:
    // The index stored for `key`, or null.
    std::uint64_t* find(const void* key);
    // Stores `index` for `key`; true when the key was new.
    bool assign(const void* key, std::uint64_t index);

private:
    struct slot_t {
        const void* key;
        std::uint64_t index;
    };
    std::size_t position(const void* key) const;
    void grow();

    std::vector<slot_t> slots_;
    std::size_t size_ = 0;
};

class basic_serializer_imp_t : public inner_t<i_serializer_t> {
public:
    basic_serializer_imp_t(i_unknown_t* controller, iptr<i_istream_t> input, iptr<i_ostream_t> output,
                           iptr<i_object_factory_t> registry, std::int32_t version)
        : inner_t(controller), input_(std::move(input)), output_(std::move(output)),
          registry_(std::move(registry)), version_(version)
    {
    }

    std::int32_t version() override { return version_; }
    any_map& params() override { return params_; }
    const any_map& params() const override { return params_; }

    void write_object(const iptr<i_serializable_t>& object) override;
    void write_string(const std::string& text) override;
    void write(const void* data, std::size_t n) override;
    bool read_object(iptr<i_serializable_t>& out) override;
    void read_string(std::string& text) override;
    void read(void* data, std::size_t n) override;
    void write_header(const iptr<i_unknown_t>& object) override;
    bool read_header(const iptr<i_unknown_t>& outer, iptr<i_unknown_t>& out) override;

private:
    iptr<i_serializer_t> self() { return iptr<i_serializer_t>(this); }
    void remember_read(std::uint64_t index, const iptr<i_unknown_t>& object);
    iptr<i_unknown_t> find_read(std::uint64_t index) const;
    iptr<i_unknown_t> make_object(const guid_t& clsid, const iptr<i_unknown_t>& outer);

    iptr<i_istream_t> input_;
    iptr<i_ostream_t> output_;
    iptr<i_object_factory_t> registry_;
    std::int32_t version_;
    any_map params_;
    // Write table: identity pointer to index; `written_` keeps each object alive (and so its
    // pointer unique) for the serializer's life.
    pointer_index_map_t write_table_;
    std::vector<iptr<i_unknown_t>> written_;
    std::uint64_t next_index_ = 0;
    // Read table: dense indices in a vector, anything else (hand-made or hostile streams) in a map.
    std::vector<iptr<i_unknown_t>> read_table_;
    std::unordered_map<std::uint64_t, iptr<i_unknown_t>> sparse_read_table_;
    unsigned nesting_ = 0;
};

class basic_serializer_t final : public outer_t<basic_serializer_imp_t> {
public:
    using basic_serializer_imp_t = iface::basic_serializer_imp_t;
    using outer_t::outer_t;
    static const any_map& class_info();

    static bool create_writer(const iptr<i_unknown_t>& outer, const iptr<i_ostream_t>& stream, std::int32_t version,
                              const guid_t& iid, void* out)
    {
        return create_object<basic_serializer_t>(outer, iid, out, iptr<i_istream_t>(), stream,
                                                 iptr<i_object_factory_t>(), version);
    }
    static bool create_reader(const iptr<i_unknown_t>& outer, const iptr<i_istream_t>& stream,
                              const iptr<i_object_factory_t>& registry, std::int32_t version, const guid_t& iid,
                              void* out)
    {
        return create_object<basic_serializer_t>(outer, iid, out, stream, iptr<i_ostream_t>(), registry, version);
    }
};

// Convenience for callers that work on standard streams.
iptr<i_serializer_t> make_writer(const std::shared_ptr<std::ostream>& stream, std::int32_t version);
iptr<i_serializer_t> make_reader(const std::shared_ptr<std::istream>& stream,
                                 const iptr<i_object_factory_t>& registry, std::int32_t version);

} // namespace iface

// Byte sink and source objects over standard streams shared with their creator.
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "object_model/object.h"

namespace iface {

class basic_ostream_imp_t : public inner_t<i_ostream_t> {
public:
    basic_ostream_imp_t(i_unknown_t* controller, std::shared_ptr<std::ostream> stream)
        : inner_t(controller), stream_(std::move(stream))
    {
    }
    // Throws when the stream refuses the bytes: a failed write is never taken for success.
    void write(const void* data, std::size_t n) override;

private:
    std::shared_ptr<std::ostream> stream_;
};

class basic_istream_imp_t : public inner_t<i_istream_t> {
public:
    basic_istream_imp_t(i_unknown_t* controller, std::shared_ptr<std::istream> stream)
        : inner_t(controller), stream_(std::move(stream))
    {
    }
    // Delivers what the stream holds; a read past its end throws rather than leaving bytes unset.
    void read(void* data, std::size_t n) override;

private:
    std::shared_ptr<std::istream> stream_;
};

class basic_ostream_t final : public outer_t<basic_ostream_imp_t> {
public:
    using basic_ostream_imp_t = iface::basic_ostream_imp_t;
    using outer_t::outer_t;
    static const any_map& class_info();
    static bool create(const iptr<i_unknown_t>& outer, const std::shared_ptr<std::ostream>& stream,
                       const guid_t& iid, void* out)
    {
        return create_object<basic_ostream_t>(outer, iid, out, stream);
    }
};

class basic_istream_t final : public outer_t<basic_istream_imp_t> {
public:
    using basic_istream_imp_t = iface::basic_istream_imp_t;
    using outer_t::outer_t;
    static const any_map& class_info();
    static bool create(const iptr<i_unknown_t>& outer, const std::shared_ptr<std::istream>& stream,
                       const guid_t& iid, void* out)
    {
        return create_object<basic_istream_t>(outer, iid, out, stream);
    }
};

struct end_of_stream : std::runtime_error {
    end_of_stream() : std::runtime_error("unexpected end of stream") {}
};

struct write_failed : std::runtime_error {
    write_failed() : std::runtime_error("writing to the stream failed") {}
};

} // namespace iface

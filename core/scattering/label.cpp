// The process's table of interned light-path-expression labels.
#include "core/scattering/label.h"

#include <mutex>
#include <unordered_set>

namespace quorvel {

namespace {

struct label_table_t {
    std::mutex mutex;
    // node-based: an entry never moves, so its address is the handle
    std::unordered_set<std::string> texts;
};

label_table_t& label_table()
{
    // never destroyed: handles held by objects that outlive static destruction stay readable
    static label_table_t* table = new label_table_t;
    return *table;
}

} // namespace

label_t label_t::intern(const std::string& text)
{
    label_table_t& table = label_table();
    const std::lock_guard<std::mutex> lock(table.mutex);
    return label_t(&*table.texts.insert(text).first);
}

const std::string& label_t::text() const noexcept
{
    static const std::string empty;
    return text_ ? *text_ : empty;
}

} // namespace quorvel

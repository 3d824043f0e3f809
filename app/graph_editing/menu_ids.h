// The controller's pool of menu ids, reused by every build of the graph menus: a build takes ids in
// order from the start, and the pool grows only when a build needs more than any before it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace dorevezuvi {

class menu_id_cursor_t {
public:
    // `fresh` makes a new id when the pool runs out (the toolkit's next free id in the program).
    menu_id_cursor_t(std::vector<int>& pool, std::function<int()> fresh) : pool_(pool), fresh_(std::move(fresh)) {}

    int next()
    {
        if (at_ == pool_.size())
            pool_.push_back(fresh_());
        return pool_[at_++];
    }
    std::size_t taken() const { return at_; }

private:
    std::vector<int>& pool_;
    std::function<int()> fresh_;
    std::size_t at_ = 0;
};

} // namespace dorevezuvi

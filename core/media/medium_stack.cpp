// Medium stack levels as ordered maps whose nodes come from the render context's pool and die with its
// reset: precedence (ascending) to instance index (ascending) to the instance and its medium.
#include "core/media/medium_stack.h"

#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include "core/framework/memory_pool.h"
#include "core/media/medium.h"

namespace quorvel {

namespace {

// Allocates from the pool and never frees: the pool's reset discards everything at once.
template <class T>
struct pool_allocator_t {
    using value_type = T;
    // A type that needs stricter alignment than the pool's pieces stops the build here instead of
    // being placed at a misaligned address.
    static_assert(alignof(T) <= memory_pool_t::piece_alignment, "the pool aligns pieces to 32 bytes");

    memory_pool_t* pool;

    explicit pool_allocator_t(memory_pool_t* pool) noexcept : pool(pool) {}
    // std::map allocates its own tree nodes, not the pairs named in its type, so it converts the
    // allocator to the node type; the pool pointer has to survive that conversion.
    template <class U>
    pool_allocator_t(const pool_allocator_t<U>& other) noexcept : pool(other.pool)
    {
    }
    T* allocate(std::size_t n)
    {
        // A missing pool and a null result from the pool both become bad_alloc, since a container
        // writes to the returned memory unchecked.
        void* p = pool ? pool->allocate(n * sizeof(T)) : nullptr;
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    // An erased entry keeps its bytes until the pool's reset, so each entry into a medium uses new
    // pool memory even when it was left before.
    void deallocate(T*, std::size_t) noexcept {}
    friend bool operator==(const pool_allocator_t& a, const pool_allocator_t& b) { return a.pool == b.pool; }
    friend bool operator!=(const pool_allocator_t& a, const pool_allocator_t& b) { return a.pool != b.pool; }
};

struct volume_t {
    const i_instance_t* instance;
    i_medium_t* medium;
};

using volumes_t = std::map<std::int32_t, volume_t, std::less<std::int32_t>,
                           pool_allocator_t<std::pair<const std::int32_t, volume_t>>>;
using level_t = std::map<std::int32_t, volumes_t, std::less<std::int32_t>,
                         pool_allocator_t<std::pair<const std::int32_t, volumes_t>>>;

// A slot of the context's stack holds the address of its level.
level_t* level_at(const medium_stack_t& stack, std::int32_t depth)
{
    level_t* level = nullptr;
    // The slot is raw bytes, so the pointer is copied in and out with memcpy rather than read
    // through a cast, which would break aliasing rules.
    std::memcpy(&level, stack.entries[static_cast<std::size_t>(depth)].bytes, sizeof(level));
    return level;
}

void set_level(medium_stack_t& stack, std::int32_t depth, level_t* level)
{
    std::memcpy(stack.entries[static_cast<std::size_t>(depth)].bytes, &level, sizeof(level));
}

level_t* new_level(medium_stack_t& stack)
{
    const pool_allocator_t<level_t> allocator(stack.memory_pool);
    level_t* level = pool_allocator_t<level_t>(allocator).allocate(1);
    // No destructor ever runs for a level. That works only while its maps hold nothing but pool
    // memory and plain pointers; an owning member in volume_t would leak.
    return new (level) level_t(allocator);
}

level_t* current_level(const medium_stack_t& stack)
{
    // Catches a stack whose entries were not sized yet, as well as a negative depth.
    if (stack.depth < 0 || static_cast<std::size_t>(stack.depth) >= stack.entries.size())
        return nullptr;
    return level_at(stack, stack.depth);
}

// The volumes of `precedence`, made (with the level's allocator) when there are none.
volumes_t& volumes_of(level_t& level, std::int32_t precedence)
{
    auto found = level.find(precedence);
    // The allocator has no default constructor, so level[precedence] would not compile; the inner
    // map is built explicitly with the same pool.
    if (found == level.end())
        found = level.emplace(precedence, volumes_t(volumes_t::allocator_type(level.get_allocator()))).first;
    return found->second;
}

const volume_t* current_volume(const medium_stack_t& stack)
{
    const level_t* level = current_level(stack);
    if (!level || level->empty())
        return nullptr;
    // Highest precedence first, then lowest instance index: with index -1 at precedence 0 and
    // indices 2 and 7 at precedence 10, the result is index 2. Taking begin() unchecked relies on
    // no precedence keeping an empty map.
    return &level->rbegin()->second.begin()->second;
}

} // namespace

void medium_stack_reset(medium_stack_t& stack, std::int32_t precedence, std::int32_t instance_index,
                        const i_instance_t* instance, i_medium_t* medium)
{
    if (stack.entries.size() < medium_stack_levels)
        stack.entries.resize(medium_stack_levels);
    // Levels made before a pool reset dangle after it, so the stack has to be reset again before
    // its next use.
    level_t* level = new_level(stack);
    // Files the medium under the precedence passed in, without asking the medium for its own.
    volumes_of(*level, precedence).emplace(instance_index, volume_t{instance, medium});
    set_level(stack, 0, level);
    stack.depth = 0;
}

void medium_stack_toggle(medium_stack_t& stack, std::int32_t instance_index, const i_instance_t* instance,
                         i_medium_t* medium)
{
    level_t* level = current_level(stack);
    if (!level || !medium)
        return;
    // Entry and exit are matched by precedence and instance index alone. If the medium's
    // precedence changed between the two crossings, the second would add another entry instead of
    // removing the first.
    const std::int32_t precedence = medium->get_precedence();
    auto entry = level->find(precedence);
    if (entry == level->end()) {
        volumes_of(*level, precedence).emplace(instance_index, volume_t{instance, medium});
        return;
    }
    auto volume = entry->second.find(instance_index);
    if (volume == entry->second.end()) {
        entry->second.emplace(instance_index, volume_t{instance, medium});
        return;
    }
    entry->second.erase(volume);
    // Drops the precedence once its last volume is left, so that a lower one can become current
    // and readers never meet an empty map.
    if (entry->second.empty())
        level->erase(entry);
}

void medium_stack_push(medium_stack_t& stack)
{
    const level_t* level = current_level(stack);
    if (!level)
        throw std::logic_error("medium stack used before its reset");
    // With 5 levels the depth runs from 0 to 4, so after a reset four pushes succeed and the fifth
    // throws.
    if (stack.depth + 1 >= medium_stack_levels)
        throw std::length_error("medium stack levels exhausted");
    level_t* copy = new_level(stack);
    for (const auto& entry : *level)
        volumes_of(*copy, entry.first).insert(entry.second.begin(), entry.second.end());
    // The depth moves only after the copy is complete; if the pool fails midway, the old level is
    // still current.
    ++stack.depth;
    set_level(stack, stack.depth, copy);
}

void medium_stack_pop(medium_stack_t& stack)
{
    // The bottom level is never popped, so an extra pop leaves the path's own level current.
    if (stack.depth > 0)
        --stack.depth;
}

i_medium_t* current_medium(const medium_stack_t& stack)
{
    const volume_t* volume = current_volume(stack);
    return volume ? volume->medium : nullptr;
}

medium_sides_t current_medium_sides(const medium_stack_t& stack)
{
    medium_sides_t sides;
    const level_t* level = current_level(stack);
    if (!level || level->empty())
        return sides;
    auto top = level->rbegin();
    sides.current = top->second.begin()->second.medium;
    sides.precedence = top->first;
    // Steps to the next lower precedence, not to the next volume of the same one: with two volumes
    // at 10 and one at 1, below is the medium at 1.
    if (++top != level->rend() && !top->second.empty())
        sides.below = top->second.begin()->second.medium;
    return sides;
}

const i_instance_t* current_medium_instance(const medium_stack_t& stack)
{
    const volume_t* volume = current_volume(stack);
    // Null means either an empty level or a current volume that was entered with a null instance.
    return volume ? volume->instance : nullptr;
}

} // namespace quorvel

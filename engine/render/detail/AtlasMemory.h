// The allocator behind the texture atlas's quad and index arrays. Tests replace it to make an
// allocation fail and see the atlas keep what it had.
#pragma once

#include <cstddef>

namespace engine::detail {

// Same contract as std::realloc: null on failure, the old block untouched.
using AtlasReallocator = void* (*)(void* block, std::size_t bytes);

// Installs a reallocator; null restores std::realloc. Returns the previous one.
AtlasReallocator setAtlasReallocator(AtlasReallocator reallocator);

}  // namespace engine::detail

// The numbers the platform's store gives its charged transactions. The store client keeps them and
// the game reads them back from the store's answers as its word that it charged, so both take the
// range from here: 1 to kMaxStoreTransaction, which is 2^53 - 1 so that every number is exact in
// any JSON reader.
#pragma once

#include <cstdint>

namespace engine::host {

constexpr int64_t kMaxStoreTransaction = (int64_t{1} << 53) - 1;

}  // namespace engine::host

// The one random source of the engine and the game. Tests install a seeded source so that
// boards, particles and shuffles repeat exactly.
#pragma once

#include <cstdint>
#include <random>

namespace engine::host {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed value in [0, 2^32).
    virtual uint32_t next() = 0;
};

class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint32_t seed) : engine_(seed) {}
    uint32_t next() override { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

// The random source in use: a source seeded from the system's entropy unless one was installed.
RandomSource& random();

// Installs a source (not owned; it must outlive its use) or, with null, restores the default.
void setRandom(RandomSource* source);

// A value in [0, bound) for bound > 0; 0 for bound <= 0.
int randomBelow(int bound);

// A float in [0, 1].
float randomUnit();

}  // namespace engine::host

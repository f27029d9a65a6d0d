// The seed corpus as programs of named calls (fuzz_seeds.cpp).
#pragma once

namespace zvfuzz {

// Writes the seed inputs into dir; 0 on success.
int writeSeeds(const char *dir);

}  // namespace zvfuzz

#pragma once
// Shared declarations of the fuzz entry points.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Each target returns its seed inputs, written by the same code that writes
// the test fixtures.
std::vector<std::vector<uint8_t>> DoskFuzzSeeds();

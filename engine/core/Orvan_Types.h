#pragma once
// Fixed-size types used throughout the engine, the AI library and the game.
#include <cstddef>
#include <cstdint>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int8_t i8;
typedef std::int16_t i16;
typedef std::int32_t i32;
typedef std::int64_t i64;
typedef float f32;
typedef double f64;

// The engine's wide character: 16 bits, as in the game's text files.
typedef char16_t Orvan_WChar;

static_assert(sizeof(f32) == 4, "f32 must be 32 bits");

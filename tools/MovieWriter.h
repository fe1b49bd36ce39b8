#pragma once
// A small movie file for the movie player's tests: frames of one flat colour
// each, stored uncompressed (RGB, 8 bits a channel), and a sound track of
// 16-bit samples, in FFmpeg's NUT container, which the player's decoder reads
// as it reads the game's movies. Without colours the file holds sound alone.
// Drawn pictures (the demo disc's clips) are compressed as MPEG-4 video.
#include "engine/core/Orvan_Types.h"

#include <functional>
#include <vector>

namespace MovieWriter
{
struct Contents
{
    u32 uWidth = 32;
    u32 uHeight = 24;
    u32 uRate = 30;
    u32 uRateDiv = 1;
    // One colour 0xRRGGBB per frame.
    std::vector<u32> auColours;
    // Or uFrames pictures drawn by xDraw into rows of RGB bytes (the row
    // stride given), compressed; the size must then be even.
    u32 uFrames = 0;
    std::function<void(u32 uFrame, u8* pucRGB, u32 uStride)> xDraw;
    // Mono samples at uSoundRate; none: no sound track.
    std::vector<i16> aiSound;
    u32 uSoundRate = 32000;
};

// The file's bytes; empty when the encoder refuses the contents.
std::vector<u8> Write(const Contents& rxContents);
// A tone of the frequency and amplitude, so many seconds long.
std::vector<i16> Tone(float fHertz, float fSeconds, u32 uRate, i16 iAmplitude);
} // namespace MovieWriter

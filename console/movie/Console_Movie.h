#pragma once
// Host stand-in for the movie kit: a movie file of the disc decoded with
// FFmpeg, frame by frame, to RGBA pictures, paced by the console's clock.
// Frames are numbered from 1. Containers' frame counts are not trusted: the
// count reads 0xFFFFFFFF until the frame done is found to be the last, when
// it becomes that frame's number.
#include <cstdint>

namespace Console::Movie
{
struct Decoder;

struct Movie
{
    bool bSoundOn = true;
    // What the kit tells of the movie.
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    uint32_t uFrames = 0;
    // The frame shown (0 before the first DoFrame).
    uint32_t uFrameNum = 0;
    uint32_t uFrameRate = 0;
    uint32_t uFrameRateDiv = 1;
    bool bPaused = false;
    Decoder* pxDecoder = nullptr;
};

// Opens a disc file (a disc name, '\\' or '/' between folders) at a byte
// offset; null, with a report, when it is missing or holds no video the
// decoder can read.
Movie* Open(const char* pszDiscName, uint64_t uOffset = 0);
void Close(Movie* pxMovie);
void SetSoundOnOff(Movie* pxMovie, bool bOn);

// True while it is not yet time for the next frame.
bool Wait(Movie* pxMovie);
// Decodes the next frame into the picture.
void DoFrame(Movie* pxMovie);
void NextFrame(Movie* pxMovie);
// True when the frame just done is late by more than a frame.
bool ShouldSkip(Movie* pxMovie);
// Back to the start: the next DoFrame gives frame 1 (any other frame asked
// for also starts again from frame 1); the count is unknown again.
void Goto(Movie* pxMovie, uint32_t uFrame);
void Pause(Movie* pxMovie, bool bPause);
// The last frame done, RGBA rows top first (uWidth * uHeight * 4 bytes);
// null before the first.
const uint8_t* GetPicture(const Movie* pxMovie);
// Seconds from the start to the frame shown.
double GetTime(const Movie* pxMovie);
} // namespace Console::Movie

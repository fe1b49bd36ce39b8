#pragma once
// Host stand-in for the movie kit: a movie file of the disc decoded with
// FFmpeg (its libraries loaded by the first movie), frame by frame, to RGBA
// pictures, paced by the console's clock, its sound track mixed into the
// audio layer's output.
//
// Frames are numbered from 1. Containers' frame counts are not trusted: the
// count reads 0xFFFFFFFF until the frame done is found to be the last, when
// it becomes that frame's number. A file of sound alone has frames too: a
// thirtieth of a second of its sound each.
#include <cstdint>

namespace Console::DVD
{
struct FileInfo;
}

namespace Console::Movie
{
struct Decoder;

struct Movie
{
    bool bSoundOn = true;
    // What the kit tells of the movie (no picture: width and height 0).
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    uint32_t uFrames = 0;
    // The frame to do next, or done last.
    uint32_t uFrameNum = 0;
    uint32_t uFrameRate = 0;
    uint32_t uFrameRateDiv = 1;
    // Seconds, as the file tells; below 0 when it does not.
    double fDuration = -1.0;
    bool bPaused = false;
    Decoder* pxDecoder = nullptr;
};

// Sound of the movie's frames, as the audio layer mixes them.
constexpr uint32_t SOUND_RATE = 32000;

// Opens a disc file (a disc name, '\\' or '/' between folders) at a byte
// offset, with its sound track number uTrack (0 the first); null, with a
// report, when it is missing or holds nothing the decoder can play.
// Reports name the file once a run, however often it is opened.
Movie* Open(const char* pszDiscName, uint64_t uOffset = 0, uint32_t uTrack = 0);
// The same for a disc file already open; the file stays the caller's.
Movie* OpenFile(const DVD::FileInfo* pxFile, uint64_t uOffset = 0, uint32_t uTrack = 0);
// The report of a disc file that could not be opened to be played (once a
// run, as the others), for callers that open it themselves.
void ReportUnopened(const char* pszDiscName, const char* pszProblem);
void Close(Movie* pxMovie);
void SetSoundOnOff(Movie* pxMovie, bool bOn);
// 32768 is the sound as recorded.
void SetVolume(Movie* pxMovie, uint32_t uVolume);

// True while it is not yet time for the next frame.
bool Wait(Movie* pxMovie);
// Decodes the frame uFrameNum (its picture, and its sound up to its end).
void DoFrame(Movie* pxMovie);
void NextFrame(Movie* pxMovie);
// True when the frame just done is late by more than a frame.
bool ShouldSkip(Movie* pxMovie);
// Back to the start: the next DoFrame gives frame 1 (any other frame asked
// for also starts again from frame 1); the count is unknown again.
void Goto(Movie* pxMovie, uint32_t uFrame);
// Once the last frame is done: back to the start with no break, for a movie
// played in a loop. The sound decoded and not yet mixed still plays, the
// start's sound follows it, and frame 1 is due when the pass just done ends.
void Loop(Movie* pxMovie);
// A paused movie's sound stops where it is.
void Pause(Movie* pxMovie, bool bPause);
// The last picture done, RGBA rows top first (uWidth * uHeight * 4 bytes);
// null before the first.
const uint8_t* GetPicture(const Movie* pxMovie);
// Seconds from the start to the end of the frame shown.
double GetTime(const Movie* pxMovie);
// Sound pairs decoded and not yet mixed (tests).
uint32_t GetSoundQueued(const Movie* pxMovie);

// Host: FFmpeg's libraries are loaded by the first Open or OpenFile, never
// at start-up; without them every open is reported and gives null. True
// once they are loaded.
bool LibrariesLoaded();
// Host: the folder the next load looks in (null or "": the system's search
// path); the next open loads again from there.
void UseLibrariesFrom(const char* pszFolder);
} // namespace Console::Movie

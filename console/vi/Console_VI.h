#pragma once
// Video output: the host's stand-in for the console's video interface. It
// shows one frame buffer (a display copy's address) from retrace to retrace.
// A new frame buffer handed over with SetNextFrameBuffer and Flush is shown
// from the next retrace on (from this one when the pre-retrace callback
// hands it over). Retraces come from a clock: real time (60 Hz,
// a thread of its own), virtual (each WaitForRetrace is one retrace: headless
// runs are deterministic) or manual (only Retrace makes one, for tests).
#include <cstdint>

namespace Console::VI
{
enum Clock : uint8_t
{
    RETRACE_REALTIME = 0,
    RETRACE_VIRTUAL = 1,
    RETRACE_MANUAL = 2,
};

enum TvFormat : uint32_t
{
    TV_NTSC = 0,
    TV_PAL = 1,
    TV_EURGB60 = 5,
};

// What the frame cycle configures: the frame buffer's size and the screen area.
struct RenderMode
{
    uint32_t uTvMode = 0; // bit 0 progressive
    uint16_t uFbWidth = 640;
    uint16_t uEfbHeight = 480;
    uint16_t uXfbHeight = 480;
    uint16_t uViXOrigin = 0;
    uint16_t uViYOrigin = 0;
    uint16_t uViWidth = 640;
    uint16_t uViHeight = 480;
};

typedef void (*RetraceCallback)(uint32_t uRetraceCount);

void Init(Clock eClock);
void Shutdown();
Clock GetClock();
void Configure(const RenderMode& rxMode);
const RenderMode& GetConfiguredMode();
void SetNextFrameBuffer(void* pXfb);
// Hands over what SetNextFrameBuffer and SetBlack set; it takes effect on
// the next retrace.
void Flush();
void SetBlack(bool bBlack);
// Waits for the next retrace (the virtual clock makes it).
void WaitForRetrace();
uint32_t GetRetraceCount();
// The manual clock's retrace (also accepted by the virtual clock).
void Retrace();
RetraceCallback SetPreRetraceCallback(RetraceCallback pfnCallback);
RetraceCallback SetPostRetraceCallback(RetraceCallback pfnCallback);
void EnableDimming(bool bEnable);
uint32_t GetDimmingCount();
uint32_t GetNextField();
uint32_t GetDTVStatus(); // 1: a progressive-scan cable is connected
uint32_t GetTvFormat();
void SetTrapFilter(bool bEnable);

// Host additions: the frame buffer on screen, whether the screen is black,
// the retrace at which it was first shown, and a PNG of it (false when
// nothing is shown or the file cannot be written).
const void* GetShownFrameBuffer();
bool IsBlack();
uint32_t GetShownSinceRetrace();
bool SaveScreenshot(const char* szPath);
} // namespace Console::VI

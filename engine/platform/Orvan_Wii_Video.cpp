#include "engine/platform/Orvan_Wii_Video.h"

#include <atomic>

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/vi/Console_VI.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Wii_Video::s_bWindowed = false;
std::string Orvan_Wii_Video::s_szScreenshotPath;
u32 Orvan_Wii_Video::s_uFramesShown = 0;
u32 Orvan_Wii_Video::s_uFrameRateLock = 2;

namespace
{
// The two frame buffers are named by these addresses.
u8 s_aauXfb[2][32];
std::atomic<void*> s_pPending{nullptr};
bool s_bStarted = false;

// Before each retrace: a finished frame is handed over when the next retrace
// is one a new frame may appear on.
void BeforeRetrace(uint32_t uRetrace)
{
    const u32 uLock = Orvan_Wii_Video::s_uFrameRateLock == 0 ? 1 : Orvan_Wii_Video::s_uFrameRateLock;
    void* pXfb = s_pPending.load();
    if (pXfb != nullptr && (uRetrace + 1) % uLock == 0)
    {
        Console::VI::SetNextFrameBuffer(pXfb);
        Console::VI::SetBlack(false);
        Console::VI::Flush();
        s_pPending.store(nullptr);
    }
}
} // namespace

void Orvan_Wii_Video::Initialise()
{
    const bool bHeadless = !s_bWindowed || Console::OS::GetHostSettings().bHeadless;
    Console::GX::Config xConfig;
    xConfig.bHeadless = bHeadless;
    xConfig.eBackend = !bHeadless || !s_szScreenshotPath.empty() ? Console::GX::BACKEND_GL : Console::GX::BACKEND_NULL;
    if (!Console::GX::Init(xConfig))
    {
        Console::OS::Report("Graphics: %s; nothing is drawn\n", Console::GX::GetInitError());
        xConfig.eBackend = Console::GX::BACKEND_NULL;
        Console::GX::Init(xConfig);
    }
    Console::VI::Init(bHeadless ? Console::VI::RETRACE_VIRTUAL : Console::VI::RETRACE_REALTIME);
    Console::VI::Configure(Console::VI::RenderMode());
    s_pPending.store(nullptr);
    Console::VI::SetPreRetraceCallback(&BeforeRetrace);
    Console::GX::SetCopyClear(Console::GX::Color{0, 0, 0, 0}, 0xFFFFFF);
    Console::GX::SetDispCopySrc(0, 0, 640, 480);
    Console::GX::SetDispCopyDst(640, 480);
    s_uFramesShown = 0;
    s_bStarted = true;
}

void Orvan_Wii_Video::EndFrame()
{
    if (!s_bStarted)
    {
        return;
    }
    void* pXfb = s_aauXfb[s_uFramesShown & 1];
    Console::GX::CopyDisp(pXfb, true);
    Console::GX::DrawDone();
    s_pPending.store(pXfb);
    // The hand-over comes within a frame-rate lock of retraces; a bound keeps
    // a lost retrace callback from stopping the game.
    for (u32 i = 0; i < 2 * s_uFrameRateLock + 4; ++i)
    {
        Console::VI::WaitForRetrace();
        if (s_pPending.load() == nullptr && Console::VI::GetShownFrameBuffer() == pXfb)
        {
            break;
        }
    }
    ++s_uFramesShown;
}

void Orvan_Wii_Video::Shutdown()
{
    if (!s_bStarted)
    {
        return;
    }
    s_bStarted = false;
    Console::GX::DrawDone();
    if (!s_szScreenshotPath.empty())
    {
        if (Console::VI::SaveScreenshot(s_szScreenshotPath.c_str()))
        {
            Console::OS::Report("Screenshot: %s\n", s_szScreenshotPath.c_str());
        }
        else
        {
            Console::OS::Report("Screenshot: no frame was shown to write to %s\n", s_szScreenshotPath.c_str());
        }
    }
    Console::VI::SetPreRetraceCallback(nullptr);
    Console::VI::Shutdown();
    Console::GX::Shutdown();
}

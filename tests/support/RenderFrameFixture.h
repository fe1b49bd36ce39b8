#pragma once
// The frame cycle over the graphics layer with a test disc holding the white
// texture: drawing is captured command by command, or rendered headless
// with GL into a screenshot that the test reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"

class RenderFrameFixture : public testing::Test
{
protected:
    // Files the test wrote to m_xDisc before are on the disc. Each named
    // texture is added in the permanent group and loaded; its slot is
    // written to the matching place of piSlots.
    void StartFrame(bool bPixels, std::initializer_list<const char*> axTextures = {}, int* piSlots = nullptr)
    {
        m_xDisc.Write("graphics/white_pixel.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0xFFFF)}));
        Console::OS::GetHostSettings().bHeadless = true;
        if (bPixels)
        {
            char acPath[] = "/tmp/dosk_frame_XXXXXX";
            const int iFile = mkstemp(acPath);
            ASSERT_GE(iFile, 0);
            close(iFile);
            m_xShot = acPath;
            Orvan_Vela_Video::s_szScreenshotPath = m_xShot;
        }
        else
        {
            Orvan_Vela_Video::s_bCaptureCommands = true;
        }
        Orvan_Core::PlatformInitialise();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_Texture_Management::Initialise();
        Orvan_GX::Initialise();
        Orvan_GX::LoadWhiteTexture();
        int i = 0;
        for (const char* szName : axTextures)
        {
            const int iSlot = Orvan_Texture_Management::AddTextureWithResetGroup(szName, 1, nullptr);
            if (piSlots)
                piSlots[i++] = iSlot;
        }
        Orvan_Texture_Management::LoadTextures();
        Orvan_Render::BeginFrame();
        Orvan_Render::CurrentStates.Prime();
    }
    // Ends the frame and the graphics layer and reads the frame shown.
    bool FinishFrame(std::vector<uint8_t>& rxPixels, int& riWidth, int& riHeight)
    {
        Orvan_Render::EndFrame();
        Orvan_GX::Shutdown();
        return Console::GX::ReadPNG(m_xShot.c_str(), rxPixels, riWidth, riHeight);
    }
    void TearDown() override
    {
        Orvan_Render::s_bRenderForWidescreen = Orvan_Render::s_bOffsetForWidescreen = false;
        // A frame begun and never ended still holds the rendering mutex.
        while (Orvan_GX::g_xRenderingMutex.GetLockCount() > 0)
            Orvan_GX::UnlockMutex();
        Orvan_GX::Shutdown();
        Orvan_Texture_Management::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
        Orvan_Vela_Video::s_szScreenshotPath.clear();
        if (!m_xShot.empty())
            std::remove(m_xShot.c_str());
    }
    // The x of the last draw's vertices.
    static std::vector<float> DrawnX()
    {
        std::vector<float> x;
        if (!Console::GX::Capture::Draws().empty())
            for (const Console::GX::Vertex& v : Console::GX::Capture::Draws().back().axVertices)
                x.push_back(v.afPos[0]);
        return x;
    }

    TestDisc m_xDisc;
    std::string m_xShot;
};

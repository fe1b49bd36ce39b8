#pragma once
// The texture table over the capture graphics backend, with file access on
// the test's disc: what texture tests start and stop around each case.
#include <gtest/gtest.h>

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/support/TestDisc.h"

class TextureTableFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Console::GX::Config xConfig;
        xConfig.eBackend = Console::GX::BACKEND_CAPTURE;
        ASSERT_TRUE(Console::GX::Init(xConfig));
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_Texture_Management::Initialise();
    }
    void TearDown() override
    {
        Orvan_Texture_Management::Shutdown();
        Orvan_FileAccess::Shutdown();
        Console::GX::Shutdown();
    }

    TestDisc m_xDisc;
};

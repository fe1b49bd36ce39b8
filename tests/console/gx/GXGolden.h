#pragma once
// Golden images: a frame compared with a PNG kept beside the tests, with a
// stated tolerance. On a mismatch (or with no golden yet) the actual frame is
// written beside the expected one as NAME.actual.png, to look at.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/gx/Console_GX.h"

namespace GXTest
{
inline std::string GoldenFolder()
{
    std::string sFile = __FILE__;
    return sFile.substr(0, sFile.rfind('/')) + "/golden/";
}

// Passes when at most fMaxDifferingShare of the pixels differ by more than
// iTolerance in any channel.
inline ::testing::AssertionResult MatchesGolden(const std::string& sName, const std::vector<uint8_t>& xRGBA, int iWidth,
                                                int iHeight, int iTolerance, double fMaxDifferingShare)
{
    const std::string sExpected = GoldenFolder() + sName + ".png";
    const std::string sActual = GoldenFolder() + sName + ".actual.png";
    std::vector<uint8_t> xGolden;
    int iGoldenWidth = 0, iGoldenHeight = 0;
    if (!Console::GX::ReadPNG(sExpected.c_str(), xGolden, iGoldenWidth, iGoldenHeight))
    {
        Console::GX::WritePNG(sActual.c_str(), xRGBA.data(), iWidth, iHeight);
        return ::testing::AssertionFailure() << "no golden image " << sExpected << ": wrote " << sActual;
    }
    if (iGoldenWidth != iWidth || iGoldenHeight != iHeight)
    {
        Console::GX::WritePNG(sActual.c_str(), xRGBA.data(), iWidth, iHeight);
        return ::testing::AssertionFailure() << "size " << iWidth << "x" << iHeight << " against the golden "
                                             << iGoldenWidth << "x" << iGoldenHeight << ": wrote " << sActual;
    }
    int iDiffering = 0;
    for (int i = 0; i < iWidth * iHeight; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (std::abs(int(xRGBA[size_t(4 * i + c)]) - int(xGolden[size_t(4 * i + c)])) > iTolerance)
            {
                ++iDiffering;
                break;
            }
        }
    }
    if (iDiffering > fMaxDifferingShare * iWidth * iHeight)
    {
        Console::GX::WritePNG(sActual.c_str(), xRGBA.data(), iWidth, iHeight);
        return ::testing::AssertionFailure() << iDiffering << " pixels differ from " << sExpected << " by more than "
                                             << iTolerance << ": wrote " << sActual;
    }
    std::remove(sActual.c_str());
    return ::testing::AssertionSuccess();
}
} // namespace GXTest

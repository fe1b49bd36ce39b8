// Drops unit boxes onto a tiled floor wide enough for them and reports when
// they all sleep: how many steps it took, the deepest any box reaches into
// the floor, how many went through it and how many left it over its edge.
//   phys_drop [--boxes N] [--steps MOST]
// Exits with 0 when every box sleeps within the steps, all on the floor.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tools/BoxDrop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// A whole number from 1 to the most, or -1.
long Count(const char* psz, long lMost)
{
    char* pszEnd = nullptr;
    const long l = std::strtol(psz, &pszEnd, 10);
    return (pszEnd != psz && *pszEnd == '\0' && l >= 1 && l <= lMost) ? l : -1;
}
} // namespace

int main(int argc, char** argv)
{
    long lBoxes = 100, lSteps = 1500;
    // Each option takes the word after it.
    for (int i = 1; i < argc; i += 2)
    {
        long* plValue = std::strcmp(argv[i], "--boxes") == 0   ? &lBoxes
                        : std::strcmp(argv[i], "--steps") == 0 ? &lSteps
                                                               : nullptr;
        if (plValue == nullptr || i + 1 == argc || (*plValue = Count(argv[i + 1], 100000)) < 0)
        {
            std::fprintf(stderr, "usage: phys_drop [--boxes N] [--steps MOST]  (each 1 to 100000)\n");
            return 2;
        }
    }

    Orvan_CommandConsole::EarlyInitialise();
    Orvan_Physics_System::Initialise();
    int iResult = 1;
    // Ten by ten boxes to a layer, the layers 2.5 apart.
    const std::vector<BoxDrop::Start> axStarts = BoxDrop::Grid(static_cast<int>(lBoxes), 1.5f, 100);
    const BoxDrop::Floor xFloor = BoxDrop::FloorFor(axStarts);
    const float fHalfWidth = xFloor.HalfWidth();
    std::printf("Floor: %d by %d tiles of %g, %g wide; the boxes start within %g of its centre.\n", xFloor.iTiles,
                xFloor.iTiles, xFloor.fTileSize, 2.0f * fHalfWidth, BoxDrop::GridHalfWidth(axStarts));
    if (!BoxDrop::Load(xFloor.World()))
    {
        std::fprintf(stderr, "phys_drop: the floor was refused\n");
    }
    else
    {
        BoxDrop::Scene xScene;
        xScene.Make(axStarts);
        long lStep = 0;
        while (lStep < lSteps && !xScene.AllAsleep())
        {
            BoxDrop::Scene::Step();
            ++lStep;
            if (lStep % 50 == 0)
                std::printf("step %ld: %d of %ld asleep\n", lStep, xScene.CountAsleep(), lBoxes);
        }
        const int iBelow = xScene.CountBelowFloor(fHalfWidth), iOff = xScene.CountOffFloor(fHalfWidth);
        const bool bAsleep = xScene.AllAsleep();
        if (bAsleep)
            std::printf("All %ld boxes asleep after %ld steps.\n", lBoxes, lStep);
        else
            std::printf("After %ld steps %d of %ld boxes asleep.\n", lStep, xScene.CountAsleep(), lBoxes);
        std::printf("Deepest into the floor: %.4f; below the floor: %d; off its edge: %d.\n", xScene.Deepest(),
                    iBelow, iOff);
        std::printf("Hash of the boxes' places: %016llx.\n", static_cast<unsigned long long>(xScene.Hash()));
        iResult = bAsleep && iBelow == 0 && iOff == 0 ? 0 : 1;
    }
    Orvan_Physics_System::Reset();
    Orvan_Physics_System::Shutdown();
    Orvan_CommandConsole::Shutdown();
    return iResult;
}

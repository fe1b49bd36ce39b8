// Drops unit boxes onto the demo level's floor and reports when they all
// sleep: how many steps it took, the deepest any box reaches into the floor
// and how many ended below it.
//   phys_drop [--boxes N] [--steps MOST]
// Exits with 0 when every box sleeps within the steps, none below the floor.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tools/BoxDrop.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    for (int i = 1; i < argc; ++i)
    {
        long* plValue = std::strcmp(argv[i], "--boxes") == 0   ? &lBoxes
                        : std::strcmp(argv[i], "--steps") == 0 ? &lSteps
                                                               : nullptr;
        if (plValue == nullptr || i + 1 == argc || (*plValue = Count(argv[i + 1], 100000)) < 0)
        {
            std::fprintf(stderr, "usage: phys_drop [--boxes N] [--steps MOST]  (each 1 to 100000)\n");
            return 2;
        }
        ++i;
    }

    Orvan_CommandConsole::EarlyInitialise();
    Orvan_Physics_System::Initialise();
    int iResult = 1;
    if (!BoxDrop::Load(PhysicsEnvironmentWriter::DemoWorld()))
    {
        std::fprintf(stderr, "phys_drop: the demo world was refused\n");
    }
    else
    {
        // Ten by ten boxes fill the floor; more go in layers above.
        BoxDrop::Scene xScene;
        xScene.Make(BoxDrop::Grid(static_cast<int>(lBoxes), 1.5f, 100));
        long lStep = 0;
        while (lStep < lSteps && !xScene.AllAsleep())
        {
            BoxDrop::Scene::Step();
            ++lStep;
            if (lStep % 50 == 0)
                std::printf("step %ld: %d of %ld asleep\n", lStep, xScene.CountAsleep(), lBoxes);
        }
        const int iBelow = xScene.CountBelowFloor();
        const bool bAsleep = xScene.AllAsleep();
        if (bAsleep)
            std::printf("All %ld boxes asleep after %ld steps.\n", lBoxes, lStep);
        else
            std::printf("After %ld steps %d of %ld boxes asleep.\n", lStep, xScene.CountAsleep(), lBoxes);
        std::printf("Deepest into the floor: %.4f; below the floor: %d.\n", xScene.Deepest(), iBelow);
        iResult = bAsleep && iBelow == 0 ? 0 : 1;
    }
    Orvan_Physics_System::Reset();
    Orvan_Physics_System::Shutdown();
    Orvan_CommandConsole::Shutdown();
    return iResult;
}

// Writes the demo disc into the folder given.
//   make_demo_disc DIR
#include "tools/DemoDisc.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_demo_disc DIR\n");
        return 2;
    }
    if (!DemoDisc_Write(argv[1]))
        return 1;
    std::printf("Demo disc written to %s\n", argv[1]);
    return 0;
}

#pragma once
// Queries of the capture backend (Config::eBackend = BACKEND_CAPTURE): every
// record executed so far, in order, and each draw with its vertices and the
// state it was drawn with. Each query first executes what is pending.
#include <cstdint>
#include <string>
#include <vector>

#include "console/gx/Console_GX_State.h"

namespace Console::GX::Capture
{
struct Draw
{
    uint8_t ePrimitive = 0;
    uint8_t uFormat = 0;
    bool bFromList = false;
    std::vector<Vertex> axVertices;
    State xState;
};

struct Copy
{
    bool bDisplay = false; // display copy, else texture copy
    const void* pDest = nullptr;
    bool bClear = false;
    State xState;
};

// Names of the calls recorded, in order ("SetBlendMode", "Draw", ...).
std::vector<std::string> Calls();
const std::vector<Draw>& Draws();
const std::vector<Copy>& Copies();
// The state after everything recorded so far.
const State& Current();
// Forgets the log, draws and copies (the state stays).
void Clear();
} // namespace Console::GX::Capture

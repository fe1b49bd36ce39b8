#pragma once
// The HOME button menu: a small overlay menu of our own. While it runs it
// reads the remotes' samples handed to Calc: HOME, B or A with the pointer
// on its close box closes it, 1 asks for the system menu, 2 for a restart.
#include <cstdint>

#include "console/pad/Console_PAD.h"

namespace Console::HBM
{
enum : int
{
    RESULT_CLOSE = 0,
    RESULT_SYSTEM_MENU = 1,
    RESULT_RESTART = 2,
    RESULT_RUNNING = 3,
};

struct Buffer
{
    void* pData;
    std::uint32_t uSize;
};

struct DataInfo
{
    Buffer xLayout;
    Buffer xSpeaker;
    Buffer xMessages;
    Buffer xConfig;
    void* pWorkMemory;
    std::uint32_t uWorkMemorySize;
    float fFrameDelta;
    int (*pfnSoundCallback)(int iEvent, int iArgument);
    int iLanguage;
    int iReserved0;
    int iReserved1;
    float fAdjustX;
    float fAdjustY;
    int iLast;
};

struct ControllerEntry
{
    const Console::PAD::Status* pxSample; // null without a remote
    // Where the pointer is, in the units Draw's panels are given in (the
    // caller's projection; y up); read while the sample's pointer is valid.
    float fPointerX;
    float fPointerY;
    std::uint32_t uKind;
};

struct ControllerData
{
    ControllerEntry axEntries[Console::PAD::CHANNEL_COUNT];
};

// False without data info.
bool Create(const DataInfo* pxInfo);
void Delete();
bool IsCreated();
void SetAdjustFlag(bool bAdjust);
void CreateMemorySound(void* pArchive, void* pWork, std::uint32_t uWorkSize);
// Opens the menu.
void Init();
// One frame of the open menu.
int Calc(const ControllerData* pxData);
void UpdateSound();
// Draws the open menu's panels under the caller's projection and view.
void Draw();
} // namespace Console::HBM

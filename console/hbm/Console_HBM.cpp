#include "console/hbm/Console_HBM.h"

namespace Console::HBM
{
namespace
{
DataInfo s_xInfo = {};
bool s_bCreated = false;
bool s_bOpen = false;
bool s_bAdjust = false;
} // namespace

bool Create(const DataInfo* pxInfo)
{
    if (pxInfo == nullptr)
        return false;
    s_xInfo = *pxInfo;
    s_bCreated = true;
    s_bOpen = false;
    return true;
}

void Delete()
{
    s_xInfo = DataInfo();
    s_bCreated = false;
    s_bOpen = false;
}

bool IsCreated() { return s_bCreated; }

void SetAdjustFlag(bool bAdjust) { s_bAdjust = bAdjust; }

void CreateMemorySound(void*, void*, std::uint32_t) {}

void Init() { s_bOpen = s_bCreated; }

int Calc(const ControllerData* pxData)
{
    if (!s_bOpen || pxData == nullptr)
        return RESULT_RUNNING;
    for (const ControllerEntry& rxEntry : pxData->axEntries)
    {
        if (rxEntry.pxSample == nullptr)
            continue;
        const std::uint32_t uPressed = rxEntry.pxSample->uTrigger;
        if (uPressed & (Console::PAD::BUTTON_HOME | Console::PAD::BUTTON_B))
        {
            s_bOpen = false;
            return RESULT_CLOSE;
        }
        if (uPressed & Console::PAD::BUTTON_1)
            return RESULT_SYSTEM_MENU;
        if (uPressed & Console::PAD::BUTTON_2)
            return RESULT_RESTART;
    }
    return RESULT_RUNNING;
}

void UpdateSound() {}

void Draw() {}
} // namespace Console::HBM

#include "game/core/Dosk_Dialogue_Manager.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/core/Dosk_Settings.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const char* Dosk_Dialogue_Manager::GetCurrentLevelFilename()
{
    const char* pszName = Dosk_Settings::s_acLevelName;
    if (const char* p = std::strrchr(pszName, '\\'))
        pszName = p + 1;
    if (const char* p = std::strrchr(pszName, '/'))
        pszName = p + 1;
    return pszName;
}

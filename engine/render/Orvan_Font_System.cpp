#include "engine/render/Orvan_Font_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"

#include <cstdarg>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Font_System::s_bUsePlatformYScaleFactor = true;

Orvan_Font* Orvan_Font_System::s_apxFontStorage[Orvan_Font_System::MAX_FONTS] = {};
void (*Orvan_Font_System::s_pfnPrintObserver)(float, float, float, unsigned int, unsigned int,
                                              const Orvan_WChar*) = nullptr;

int Orvan_Font_System::GetFontHandle(const char*) { return -1; }

void Orvan_Font_System::SetFont(int) {}

float Orvan_Font_System::GetFontHeight() { return FIXED_FONT_HEIGHT; }

float Orvan_Font_System::GetWidthOfChar(Orvan_WChar, float fScale) { return FIXED_CHAR_WIDTH * fScale; }

float Orvan_Font_System::GetWidthOfString(const Orvan_WChar* pszText, float fScale, unsigned int uCount)
{
    unsigned int uLength = 0;
    while (pszText != nullptr && uLength < uCount && pszText[uLength] != 0)
        ++uLength;
    return static_cast<float>(uLength) * GetWidthOfChar(u' ', fScale);
}

const Orvan_WChar* Orvan_Font_System::FindSplitPoint(const Orvan_WChar* pszText, float fWidth, float fScale,
                                                     float& rfUsedWidth, int& riCount)
{
    rfUsedWidth = 0.0f;
    riCount = 0;
    if (pszText == nullptr)
        return nullptr;
    const Orvan_WChar* p = pszText;
    while (*p != 0)
    {
        const float fNext = rfUsedWidth + GetWidthOfChar(*p, fScale);
        if (!(fNext <= fWidth))
            break;
        rfUsedWidth = fNext;
        ++riCount;
        ++p;
    }
    return p;
}

void Orvan_Font_System::Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFlags,
                              const Orvan_WChar* pszText, ...)
{
    if (s_pfnPrintObserver == nullptr || pszText == nullptr)
        return;
    if ((uFlags & PRINT_FORMAT) == 0)
    {
        s_pfnPrintObserver(fX, fY, fScale, uColour, uFlags, pszText);
        return;
    }
    Orvan_WChar awText[256];
    va_list xArgs;
    va_start(xArgs, pszText);
    Orvan_PrintfToBfr(awText, pszText, xArgs, 256, true);
    va_end(xArgs);
    s_pfnPrintObserver(fX, fY, fScale, uColour, uFlags, awText);
}

void Orvan_Font_System::Initialise() {}

void Orvan_Font_System::Shutdown() {}

int Orvan_Chunk_Font_Kerning::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Font::Process(int) const
{
    return 0;
}

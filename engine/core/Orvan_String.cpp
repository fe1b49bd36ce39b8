/*
 * Owns a heap copy of a narrow text and keeps its pointer, length and size in step. Construction
 * from a text, copying and assignment all go through Set, which builds the new copy before Clear
 * drops the old one.
 */
#include "engine/core/Orvan_String.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_StringUtil.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Delegating first sets the members to null, so the Clear inside Set has a valid pointer to
// delete.
Orvan_String::Orvan_String(const char* pszText) : Orvan_String() { Set(pszText); }

Orvan_String::Orvan_String(const Orvan_String& xOther) : Orvan_String() { Set(xOther.m_pszText); }

Orvan_String& Orvan_String::operator=(const Orvan_String& xOther)
{
    if (this != &xOther)
        Set(xOther.m_pszText);
    return *this;
}

Orvan_String::~Orvan_String() { Clear(); }

void Orvan_String::Clear()
{
    delete[] m_pszText;
    m_pszText = nullptr;
    m_uLength = 0;
    m_uSize = 0;
}

bool Orvan_String::Set(const char* pszText)
{
    if (pszText == nullptr)
    {
        Clear();
        return true;
    }
    const size_t uLength = std::strlen(pszText);
    // Length + 1 must fit the 32-bit m_uSize.
    if (uLength >= 0xFFFFFFFFu)
        return false;
    char* pszCopy = new (std::nothrow) char[uLength + 1];
    if (pszCopy == nullptr)
        return false;
    std::memcpy(pszCopy, pszText, uLength + 1);
    // Only now is pszText no longer needed, so it may point into this object's own old text.
    Clear();
    m_pszText = pszCopy;
    m_uLength = static_cast<u32>(uLength);
    m_uSize = static_cast<u32>(uLength + 1);
    return true;
}

int Orvan_String::Compare(const Orvan_String& xOther, bool bIgnoreCase) const
{
    const bool bEmpty = m_pszText == nullptr || m_pszText[0] == 0;
    const bool bOtherEmpty = xOther.m_pszText == nullptr || xOther.m_pszText[0] == 0;
    if (bEmpty || bOtherEmpty)
        return bEmpty == bOtherEmpty ? 0 : (bEmpty ? -1 : 1);
    return bIgnoreCase ? Orvan_StringUtil::CompareNoCase(m_pszText, xOther.m_pszText)
                       : std::strcmp(m_pszText, xOther.m_pszText);
}

void Orvan_String::TidyFilename()
{
    if (m_pszText == nullptr)
        return;
    // Each character writes at most one, so the old length is room enough.
    char* pszTidy = new (std::nothrow) char[m_uLength + 1];
    if (pszTidy == nullptr)
        return;
    u32 n = 0;
    bool bAfterSeparator = true; // a separator at the very start is dropped
    for (const char* p = m_pszText; *p != 0; ++p)
    {
        const bool bSeparator = *p == '/' || *p == '\\';
        if (bSeparator && bAfterSeparator)
            continue;
        // "/data//maps/" becomes "data\maps\": a single trailing separator stays.
        pszTidy[n++] = bSeparator ? '\\' : *p;
        bAfterSeparator = bSeparator;
    }
    pszTidy[n] = 0;
    // Letters are copied unchanged, so ignoring case hides no difference; equal texts keep the old
    // buffer.
    if (Orvan_StringUtil::CompareNoCase(pszTidy, m_pszText) != 0)
    {
        delete[] m_pszText;
        m_pszText = pszTidy;
        m_uLength = n;
        m_uSize = n + 1;
    }
    else
    {
        delete[] pszTidy;
    }
}

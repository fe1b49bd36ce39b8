#pragma once
// The registry's entry lists: singly linked through m_pxNext and kept in
// ascending order of m_pszName, compared without regard to case.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_StringUtil.h"

// Whether the name begins with the prefix, ignoring case.
inline bool Orvan_CommandConsole_HasPrefix(const Orvan_WChar* pszName, const Orvan_WChar* pszPrefix)
{
    while (*pszPrefix != 0 && Orvan_StringUtil::ToLower(*pszName) == Orvan_StringUtil::ToLower(*pszPrefix))
    {
        ++pszName;
        ++pszPrefix;
    }
    return *pszPrefix == 0;
}

// Links pxEntry before the first entry whose name is not below its own.
template <typename E>
void Orvan_CommandConsole_LinkOrdered(E** ppxRoot, E* pxEntry)
{
    E** ppxLink = ppxRoot;
    while (*ppxLink != nullptr && Orvan_StringUtil::CompareNoCase((*ppxLink)->m_pszName, pxEntry->m_pszName) < 0)
        ppxLink = &(*ppxLink)->m_pxNext;
    pxEntry->m_pxNext = *ppxLink;
    *ppxLink = pxEntry;
}

// The link that points at the entry named pszName, or null.
template <typename E>
E** Orvan_CommandConsole_FindLink(E** ppxRoot, const Orvan_WChar* pszName)
{
    for (E** ppxLink = ppxRoot; *ppxLink != nullptr; ppxLink = &(*ppxLink)->m_pxNext)
    {
        if (Orvan_StringUtil::CompareNoCase((*ppxLink)->m_pszName, pszName) == 0)
            return ppxLink;
    }
    return nullptr;
}

// Removes every entry registered for the level, through fnRemoveAt(link).
template <typename E, typename F>
void Orvan_CommandConsole_RemoveLevelEntries(E** ppxRoot, F fnRemoveAt)
{
    for (E** ppxLink = ppxRoot; *ppxLink != nullptr;)
    {
        if ((*ppxLink)->m_eRemove == Orvan_CommandConsole::REMOVE_AT_RESET)
            fnRemoveAt(ppxLink);
        else
            ppxLink = &(*ppxLink)->m_pxNext;
    }
}

// Unlinks every entry and hands it to fnFree.
template <typename E, typename F>
void Orvan_CommandConsole_FreeAll(E** ppxRoot, F fnFree)
{
    while (*ppxRoot != nullptr)
    {
        E* pxEntry = *ppxRoot;
        *ppxRoot = pxEntry->m_pxNext;
        fnFree(pxEntry);
    }
}

#pragma once
// Registration of the menus' console entries: all of them stay for the whole
// run and carry no flags.
#include "engine/core/Orvan_CommandConsole.h"

namespace Dosk_Menus_Registry
{
template <class F> inline void Cmd(const Orvan_WChar* pszName, F pfnHandler)
{
    Orvan_CommandConsole::AddCmd(pszName, pfnHandler, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

// A command whose parameter has a range, or must be given.
template <class F>
inline void Cmd(const Orvan_WChar* pszName, F pfnHandler, const Orvan_CommandConsole::Parameter& xParameter)
{
    Orvan_CommandConsole::AddCmd(pszName, pfnHandler, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0, xParameter);
}

template <class T> inline void Var(const Orvan_WChar* pszName, T* pValue)
{
    Orvan_CommandConsole::AddVar(pszName, pValue, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

template <class T> inline void Var(const Orvan_WChar* pszName, T* pValue, T xMin, T xMax)
{
    Orvan_CommandConsole::AddVar(pszName, pValue, xMin, xMax, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}
} // namespace Dosk_Menus_Registry

#include "engine/core/Orvan_CommandConsole_CmdList.h"

#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_StringUtil.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_CommandConsole_CmdList::Node* Orvan_CommandConsole_CmdList::s_pxRoot = nullptr;
Orvan_TemplateHashTree<Orvan_CommandConsole_CmdList::Node*> Orvan_CommandConsole_CmdList::s_xNodeTree;

namespace
{
typedef Orvan_CommandConsole_CmdList::Node Node;

// Unlinks and frees a node; its name is the caller's and stays.
void RemoveNode(Node** ppxLink)
{
    Node* pxNode = *ppxLink;
    *ppxLink = pxNode->m_pxNext;
    Orvan_CommandConsole_CmdList::s_xNodeTree.Remove(Orvan_CommandConsole::GetNameKey(pxNode->m_pszName));
    delete pxNode;
}
} // namespace

bool Orvan_CommandConsole_CmdList::Add(const Orvan_WChar* pszName, CMDTYPE eType, const CmdFn& xHandler,
                                       Orvan_CommandConsole::REMOVE eRemove, unsigned int uFlags)
{
    if (pszName == nullptr || pszName[0] == 0 || xHandler.IsNull())
        return false;
    Orvan_CommandConsole::Lock xLock;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    // Key 0 stands for no name: lookups never find it.
    if (uKey == 0 || s_xNodeTree.GetDataByHash(uKey, true) != nullptr ||
        Orvan_CommandConsole_VarRepository::Find(uKey) != nullptr)
        return false;

    Node* pxNode = new (std::nothrow) Node{pszName, eType, xHandler, eRemove, uFlags, nullptr};
    if (pxNode == nullptr)
        return false;
    Node** ppxSlot = s_xNodeTree.Insert(uKey);
    if (ppxSlot == nullptr)
    {
        delete pxNode;
        return false;
    }
    *ppxSlot = pxNode;
    Orvan_CommandConsole_LinkOrdered(&s_pxRoot, pxNode);
    return true;
}

bool Orvan_CommandConsole_CmdList::Remove(const Orvan_WChar* pszName)
{
    if (pszName == nullptr)
        return false;
    Orvan_CommandConsole::Lock xLock;
    Node** ppxLink = Orvan_CommandConsole_FindLink(&s_pxRoot, pszName);
    if (ppxLink == nullptr)
        return false;
    RemoveNode(ppxLink);
    return true;
}

Orvan_CommandConsole_CmdList::Node* Orvan_CommandConsole_CmdList::Find(const Orvan_WChar* pszName, bool bPrefix)
{
    if (pszName == nullptr)
        return nullptr;
    Orvan_CommandConsole::Lock xLock;
    if (!bPrefix)
        return Find(Orvan_CommandConsole::GetNameKey(pszName));
    for (Node* pxNode = s_pxRoot; pxNode != nullptr; pxNode = pxNode->m_pxNext)
    {
        const Orvan_WChar* p = pxNode->m_pszName;
        const Orvan_WChar* q = pszName;
        while (*q != 0 && Orvan_StringUtil::ToLower(*p) == Orvan_StringUtil::ToLower(*q))
        {
            ++p;
            ++q;
        }
        if (*q == 0)
            return pxNode;
    }
    return nullptr;
}

Orvan_CommandConsole_CmdList::Node* Orvan_CommandConsole_CmdList::Find(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    Node** ppxNode = s_xNodeTree.GetDataByHash(uHash, true);
    return ppxNode != nullptr ? *ppxNode : nullptr;
}

void Orvan_CommandConsole_CmdList::Reset()
{
    Orvan_CommandConsole::Lock xLock;
    Orvan_CommandConsole_RemoveLevelEntries(&s_pxRoot, RemoveNode);
}

void Orvan_CommandConsole_CmdList::Shutdown()
{
    Orvan_CommandConsole::Lock xLock;
    s_xNodeTree.Reset();
    Orvan_CommandConsole_FreeAll(&s_pxRoot, [](Node* pxNode) { delete pxNode; });
}

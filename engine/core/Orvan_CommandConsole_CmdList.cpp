#include "engine/core/Orvan_CommandConsole_CmdList.h"

#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"

#include <cstdint>
#include <new>
#include <optional>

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
        if (Orvan_CommandConsole_HasPrefix(pxNode->m_pszName, pszName))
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

namespace
{
// A parameter refused: its line (the command's name, then the numbers
// the format takes), and the handler is not called.
template <typename... Args>
bool Refused(const Node& xNode, bool* pbResult, const Orvan_WChar* pszFormat, Args... xArgs)
{
    Orvan_CommandConsole::Printf(pszFormat, xNode.m_pszName, xArgs...);
    if (pbResult != nullptr)
        *pbResult = false;
    return true;
}

bool InvalidParameter(const Node& xNode, bool* pbResult)
{
    return Refused(xNode, pbResult, u"%s: ERROR: Invalid parameter.");
}
} // namespace

bool Orvan_CommandConsole_CmdList::Exec(const Orvan_WChar* pszName, const Orvan_WChar* pszParameter, bool bHelp,
                                         bool* pbResult)
{
    // The node is copied: a handler may remove its own command.
    std::optional<Node> xFound;
    {
        Orvan_CommandConsole::Lock xLock;
        const Node* pxNode = Find(pszName, false);
        if (pxNode == nullptr)
            return false;
        xFound.emplace(*pxNode);
    }
    const Node& xNode = *xFound;
    if (xNode.m_uFlags != 0 && !Orvan_CommandConsole::Project_CheckRestrictions(xNode.m_uFlags, true))
    {
        if (pbResult != nullptr)
            *pbResult = false;
        return true;
    }
    if (pszParameter == nullptr)
        pszParameter = u"";
    const bool bNoParameter = pszParameter[0] == 0;
    bool bResult = false;
    switch (xNode.m_eType)
    {
    case CMD_HELP_ONLY:
        bResult = xNode.m_xHandler.As<CmdFn::Type0>()(bHelp);
        break;
    case CMD_BOOL:
    {
        bool bValue = false;
        if (!bNoParameter && !Orvan_StringUtil::GetBoolValue(pszParameter, &bValue))
            return InvalidParameter(xNode, pbResult);
        bResult = xNode.m_xHandler.As<CmdFn::Type1>()(bValue, bNoParameter, bHelp);
        break;
    }
    case CMD_INT:
    case CMD_UINT:
    {
        // Read whole: a number past 32 bits is refused, never wrapped.
        i64 iValue = 0;
        if (!bNoParameter && !Orvan_StringUtil::GetInt64Value(pszParameter, &iValue, false))
            return InvalidParameter(xNode, pbResult);
        if (xNode.m_eType == CMD_INT)
        {
            if (iValue < INT32_MIN || iValue > INT32_MAX)
                return Refused(xNode, pbResult, u"%s: ERROR: Parameter out of range (allowed range [%i,%i]).",
                               INT32_MIN, INT32_MAX);
            bResult = xNode.m_xHandler.As<CmdFn::Type2>()(static_cast<int>(iValue), bNoParameter, bHelp);
            break;
        }
        if (iValue < 0)
            return Refused(xNode, pbResult, u"%s: ERROR: Parameter cannot be negative.");
        if (iValue > UINT32_MAX)
            return Refused(xNode, pbResult, u"%s: ERROR: Parameter out of range (allowed range [0,%u]).",
                           UINT32_MAX);
        bResult = xNode.m_xHandler.As<CmdFn::Type3>()(static_cast<unsigned int>(iValue), bNoParameter, bHelp);
        break;
    }
    case CMD_FLOAT:
    {
        float fValue = 0.0f;
        if (!bNoParameter && !Orvan_StringUtil::GetFloatValue(pszParameter, &fValue))
            return InvalidParameter(xNode, pbResult);
        bResult = xNode.m_xHandler.As<CmdFn::Type4>()(fValue, bNoParameter, bHelp);
        break;
    }
    case CMD_TEXT:
    {
        // The parameter whole, in the narrow form "%S" gives.
        const std::string szText = Orvan_Narrowed(pszParameter);
        bResult = xNode.m_xHandler.As<CmdFn::Type5>()(szText.c_str(), bNoParameter, bHelp);
        break;
    }
    case CMD_WIDE_TEXT:
        bResult = xNode.m_xHandler.As<CmdFn::Type6>()(pszParameter, bNoParameter, bHelp);
        break;
    default:
        break;
    }
    if (pbResult != nullptr)
        *pbResult = bResult;
    return true;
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

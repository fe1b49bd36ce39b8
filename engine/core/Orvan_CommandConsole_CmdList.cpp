/*
 * Keeps the console's commands as nodes that a name-ordered linked list owns and a hash tree
 * indexes by name key, so both must change together, under the console's lock. Registration
 * refuses a name that a command or a variable already has. A line to run is looked up, its node
 * copied, its restrictions and parameter checked, and the handler then called through the
 * signature its type selects. Level entries go on reset, the rest at shutdown.
 */
#include "engine/core/Orvan_CommandConsole_CmdList.h"

#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>

// Objects in one source file are constructed in the order they stand and destroyed in reverse, so
// this one stays above the tree.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_CommandConsole_CmdList::Node* Orvan_CommandConsole_CmdList::s_pxRoot = nullptr;
Orvan_TemplateHashTree<Orvan_CommandConsole_CmdList::Node*> Orvan_CommandConsole_CmdList::s_xNodeTree;

namespace
{
typedef Orvan_CommandConsole_CmdList::Node Node;

// Unlinks and frees a node; its name is the caller's and stays.
void RemoveNode(Node** ppxLink)
{
    // ppxLink is the pointer that leads to the node, either the root or the previous node's
    // m_pxNext, so the head needs no case of its own.
    Node* pxNode = *ppxLink;
    *ppxLink = pxNode->m_pxNext;
    // The key is worked out from the node's name, so this comes before the delete; an entry left
    // in the tree would lead lookups to freed memory.
    Orvan_CommandConsole_CmdList::s_xNodeTree.Remove(Orvan_CommandConsole::GetNameKey(pxNode->m_pszName));
    delete pxNode;
}
} // namespace

namespace
{
// A limit within [dLeast,dMost].
double Within(double d, double dLeast, double dMost) { return d < dLeast ? dLeast : (d > dMost ? dMost : d); }

// Turns the registration's double limits into the handler's own type. They are clamped first,
// because casting a double the type cannot hold is undefined: the default -HUGE_VAL becomes
// INT32_MIN for an int and 0 for an unsigned.
Orvan_CommandConsole_Value::Range RangeOfParameter(Orvan_CommandConsole_CmdList::CMDTYPE eType,
                                                   const Orvan_CommandConsole::Parameter& xParameter)
{
    typedef Orvan_CommandConsole_Value Value;
    typedef Orvan_CommandConsole_CmdList L;
    switch (eType)
    {
    case L::CMD_INT:
        // Rounding goes inwards, so no integer outside the limits gets in: 0.5 to 3.7 becomes 1 to
        // 3.
        return Value::IntRange(static_cast<i32>(std::ceil(Within(xParameter.dMin, INT32_MIN, INT32_MAX))),
                               static_cast<i32>(std::floor(Within(xParameter.dMax, INT32_MIN, INT32_MAX))));
    case L::CMD_UINT:
        return Value::UIntRange(static_cast<u32>(std::ceil(Within(xParameter.dMin, 0, UINT32_MAX))),
                                static_cast<u32>(std::floor(Within(xParameter.dMax, 0, UINT32_MAX))));
    case L::CMD_FLOAT:
    {
        const double dMost = FLT_MAX;
        return Value::FloatRange(static_cast<f32>(Within(xParameter.dMin, -dMost, dMost)),
                                 static_cast<f32>(Within(xParameter.dMax, -dMost, dMost)));
    }
    // Text and help-only commands land here too, but Exec and AllowedLine read the range for
    // numbers and booleans alone.
    default:
        return Value::BoolRange();
    }
}
} // namespace

bool Orvan_CommandConsole_CmdList::Add(const Orvan_WChar* pszName, CMDTYPE eType, const CmdFn& xHandler,
                                       Orvan_CommandConsole::REMOVE eRemove, unsigned int uFlags,
                                       const Orvan_CommandConsole::Parameter& xParameter)
{
    if (pszName == nullptr || pszName[0] == 0 || xHandler.IsNull())
        return false;
    Orvan_CommandConsole::Lock xLock;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    // Key 0 stands for no name: lookups never find it.
    if (uKey == 0 || s_xNodeTree.GetDataByHash(uKey, true) != nullptr ||
        Orvan_CommandConsole_VarRepository::Find(uKey) != nullptr)
        return false;

    // The initialisers follow the order of Node's fields. A help-only command drops bNeeded: with
    // it set, a line without a parameter would be refused as missing one and a line with one as
    // giving too much.
    Node* pxNode = new (std::nothrow)
        Node{pszName, eType, xHandler, eRemove, uFlags, nullptr, RangeOfParameter(eType, xParameter),
             eType != CMD_HELP_ONLY && xParameter.bNeeded};
    if (pxNode == nullptr)
        return false;
    // The tree slot is taken before the node is linked, so a failure here leaves just the node to
    // delete and the list untouched.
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

// The lock ends with this call, so a caller that goes on using the node must hold the lock itself,
// as Exec does while it copies.
Orvan_CommandConsole_CmdList::Node* Orvan_CommandConsole_CmdList::Find(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    Node** ppxNode = s_xNodeTree.GetDataByHash(uHash, true);
    return ppxNode != nullptr ? *ppxNode : nullptr;
}

std::u16string Orvan_CommandConsole_CmdList::AllowedLine(const Node& xNode)
{
    switch (xNode.m_eType)
    {
    case CMD_BOOL:
    case CMD_INT:
    case CMD_UINT:
    case CMD_FLOAT:
        return Orvan_CommandConsole_Value::AllowedLine(xNode.m_pszName, xNode.m_xRange);
    default:
        return std::u16string();
    }
}

namespace
{
// A parameter refused: one line, the command's name, what is wrong and the
// values it takes; the handler is not called.
bool Refused(const Node& xNode, bool* pbResult, const char16_t* pszWhat)
{
    // Returns true because the command does exist; the refusal itself is told through *pbResult.
    // For a type without a range the allowed text is empty and the blank before it is left out.
    const std::u16string szAllowed = Orvan_CommandConsole_CmdList::AllowedLine(xNode);
    Orvan_CommandConsole::Printf(u"%s: ERROR: %s%s%s", xNode.m_pszName, pszWhat, szAllowed.empty() ? u"" : u" ",
                                 szAllowed.c_str());
    if (pbResult != nullptr)
        *pbResult = false;
    return true;
}
} // namespace

bool Orvan_CommandConsole_CmdList::Exec(const Orvan_WChar* pszName, const Orvan_WChar* pszParameter, bool bHelp,
                                         bool* pbResult)
{
    typedef Orvan_CommandConsole_Value Value;
    // The node is copied: a handler may remove its own command.
    std::optional<Node> xFound;
    {
        // Find locks again inside this scope, so the lock must let one thread take it repeatedly.
        // It is released before the handler runs.
        Orvan_CommandConsole::Lock xLock;
        const Node* pxNode = Find(pszName, false);
        if (pxNode == nullptr)
            return false;
        // CmdFn has no default constructor, so an empty Node cannot be declared first; the
        // optional holds the place for the copy.
        xFound.emplace(*pxNode);
    }
    const Node& xNode = *xFound;
    // Checked ahead of help, so a restricted command does not show its usage either. The name
    // still counts as found, with a false result.
    if (xNode.m_uFlags != 0 && !Orvan_CommandConsole::Project_CheckRestrictions(xNode.m_uFlags, true))
    {
        if (pbResult != nullptr)
            *pbResult = false;
        return true;
    }
    // Null and empty text both count as no parameter from here on.
    if (pszParameter == nullptr)
        pszParameter = u"";
    const bool bNoParameter = pszParameter[0] == 0;
    if (!bHelp && bNoParameter && xNode.m_bNeedsParameter)
        return Refused(xNode, pbResult, u"Parameter missing.");
    if (!bHelp && !bNoParameter && xNode.m_eType == CMD_HELP_ONLY)
        return Refused(xNode, pbResult, u"Takes no parameter.");

    // A number or a boolean, read whole against the command's range.
    Value::Number xValue{};
    const bool bNumber =
        xNode.m_eType == CMD_BOOL || xNode.m_eType == CMD_INT || xNode.m_eType == CMD_UINT || xNode.m_eType == CMD_FLOAT;
    // Without a parameter, or for help, nothing is read and xValue keeps its initial value. A
    // handler tells a typed 0 from nothing by bNoParameter, and must look at bHelp first, since a
    // help call can carry a parameter that was never read.
    if (bNumber && !bNoParameter && !bHelp)
    {
        switch (Value::Read(pszParameter, xNode.m_xRange, &xValue))
        {
        case Value::TAKEN:
            break;
        case Value::NEGATIVE:
            return Refused(xNode, pbResult, u"Parameter cannot be negative.");
        case Value::OUT_OF_RANGE:
            return Refused(xNode, pbResult, u"Parameter out of range.");
        case Value::MORE_WORDS:
            return Refused(xNode, pbResult, u"One parameter only.");
        default:
            return Refused(xNode, pbResult, u"Invalid parameter.");
        }
    }

    bool bResult = false;
    // Each As must name the signature the handler was registered with, since a call through
    // another function type is undefined. Add takes the pairing of type and handler as given.
    switch (xNode.m_eType)
    {
    case CMD_HELP_ONLY:
        bResult = xNode.m_xHandler.As<CmdFn::Type0>()(bHelp);
        break;
    case CMD_BOOL:
        bResult = xNode.m_xHandler.As<CmdFn::Type1>()(xValue.u != 0, bNoParameter, bHelp);
        break;
    case CMD_INT:
        bResult = xNode.m_xHandler.As<CmdFn::Type2>()(xValue.i, bNoParameter, bHelp);
        break;
    case CMD_UINT:
        bResult = xNode.m_xHandler.As<CmdFn::Type3>()(xValue.u, bNoParameter, bHelp);
        break;
    case CMD_FLOAT:
        bResult = xNode.m_xHandler.As<CmdFn::Type4>()(xValue.f, bNoParameter, bHelp);
        break;
    case CMD_TEXT:
    {
        // The parameter whole, in the narrow form "%S" gives.
        const std::string szText = Orvan_Narrowed(pszParameter);
        // szText ends with this case, so a handler that wants the text later must copy it.
        bResult = xNode.m_xHandler.As<CmdFn::Type5>()(szText.c_str(), bNoParameter, bHelp);
        break;
    }
    case CMD_WIDE_TEXT:
        bResult = xNode.m_xHandler.As<CmdFn::Type6>()(pszParameter, bNoParameter, bHelp);
        break;
    default:
        break;
    }
    // The handler's own success goes here; the return value just says that the name was a command.
    if (pbResult != nullptr)
        *pbResult = bResult;
    return true;
}

void Orvan_CommandConsole_CmdList::Reset()
{
    Orvan_CommandConsole::Lock xLock;
    // Removal goes through RemoveNode, so the tree loses its entry along with the list.
    Orvan_CommandConsole_RemoveLevelEntries(&s_pxRoot, RemoveNode);
}

void Orvan_CommandConsole_CmdList::Shutdown()
{
    Orvan_CommandConsole::Lock xLock;
    // The tree is emptied first, so it holds no pointers to the nodes freed next and a plain
    // delete is enough for each.
    s_xNodeTree.Reset();
    Orvan_CommandConsole_FreeAll(&s_pxRoot, [](Node* pxNode) { delete pxNode; });
}

// The map screen of the last episode: the world rectangle mapped onto the
// page, the level's flag objects and the two characters placed on it.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include <cstdio>
#include <string>

// Shows where flags and characters stand by turning world X and Z into page coordinates and moving
// the page's icons there. Map.Init resets the rectangles and raises the active flag. From then on
// VYR_MapUpdate rebuilds the flag entries from the server and client object lists, then places the
// two character icons. Map.DeInit only lowers the flag. The flag array and the count are static,
// so the console variables registered at the end read the same storage that the update writes.
Dosk_Menus::VyrMap Dosk_Menus::s_xVyrMap;
// One index ties three things together: entry i here, the icon FlagIcon(i) and the variable
// Map.Flag_i.
Dosk_Menus::VyrFlag Dosk_Menus::s_axVyrFlagData[Dosk_Menus::MAP_FLAGS] = {};
i32 Dosk_Menus::s_iCollectedFlagCount = 0;

namespace
{
using M = Dosk_Menus;
constexpr u32 MAP_FLAG_TYPE = 0x3E18A052;
constexpr u32 MAP_FLAG_PHYSICAL_FLAG = 0x2;
constexpr u32 ICON_PIMM = 0x45615F1D;
constexpr u32 ICON_DORB = 0x614EA265;

// Icon ids run in three stretches, so the index is offset within its own: 9 gives 0x894F8C9F + 8,
// and 12 gives 0xA0A20771 + 2.
u32 FlagIcon(u32 i) { return i == 0 ? 0x25762DE2u : (i < 10 ? 0x894F8C9Fu + (i - 1) : 0xA0A20771u + (i - 10)); }

bool Cmd_InitMap(bool bHelp)
{
    if (M::PrintHelp(bHelp, nullptr, "Initialises the vyr map screen."))
        return true;
    M::s_bVyrMapActive = true;
    // Assigning a fresh VyrMap drops whatever the rectangles held from an earlier opening.
    M::s_xVyrMap = M::VyrMap();
    return true;
}

bool Cmd_DeInitMap(bool bHelp)
{
    if (M::PrintHelp(bHelp, nullptr, "shutsdown the vyr map screen."))
        return true;
    M::s_bVyrMapActive = false;
    return true;
}

// The position of the character of that class under a local player's
// control; the last found wins. False when there is none.
bool ControlledPosition(u16 uClass, Orvan_Vector_3& rxOut)
{
    bool bFound = false;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](const Dosk_ServerEntity_Player* pxServer) {
        if (pxServer->IsDestroyed() || pxServer->GetClassification() != uClass)
            return;
        // The server entity knows the class, the client entity the activity and position; the GUID
        // joins the two. rxOut stays untouched if no pair qualifies.
        const Dosk_ClientEntity_Player* pxClient = Dosk_ClientEntity_Player::s_xList.FindLive(pxServer->GetGUID());
        if (pxClient && pxClient->IsActive())
        {
            rxOut = pxClient->GetCurrentPosition();
            bFound = true;
        }
    });
    return bFound;
}

void PlaceIcon(Orvan_GUIMenu_Menu_Page* pxPage, u32 uIcon, f32 x, f32 y)
{
    if (Orvan_GUIMenu_Root* pxIcon = pxPage->FindContainerObject(uIcon))
        pxIcon->SetLocalPos(x, y, 0.0f);
}
} // namespace

void Dosk_Menus::WorldToMap(f32 fX, f32 fZ, f32& rfMapX, f32& rfMapY)
{
    const VyrMap& m = s_xVyrMap;
    rfMapX = m.fMapLeft + m.fMapWidth * (fX - m.fWorldLeft) / m.fWorldWidth;
    // World Z grows upwards while page Y grows downwards, hence the 1 minus. With top 100, height
    // 400, world bottom 0 and world height 200, a Z of 50 gives 100 + 400 * 0.75 = 400.
    rfMapY = m.fMapTop + m.fMapHeight * (1.0f - (fZ - m.fWorldBottom) / m.fWorldHeight);
    // Written so that a position that is not a number lands on an edge.
    if (!(rfMapX >= m.fMapLeft))
        rfMapX = m.fMapLeft;
    if (rfMapX > m.fMapRight)
        rfMapX = m.fMapRight;
    if (!(rfMapY <= m.fMapBottom))
        rfMapY = m.fMapBottom;
    if (rfMapY < m.fMapTop)
        rfMapY = m.fMapTop;
}

void Dosk_Menus::VYR_UpdateFlagInfo()
{
    // Reset before the active test, so a closed map reports zero flags.
    s_iCollectedFlagCount = 0;
    if (!s_bVyrMapActive)
        return;
    u32 uFlags = 0;
    Dosk_ServerEntity_PhysicsObject::s_xList.ForEach([&uFlags](const Dosk_ServerEntity_PhysicsObject* pxServer) {
        // The bound is tested first because uFlags indexes the array below; matches beyond
        // MAP_FLAGS are ignored.
        if (uFlags >= MAP_FLAGS || pxServer->IsDestroyed())
            return;
        if (!(pxServer->GetPhysicalObjectFlags() & MAP_FLAG_PHYSICAL_FLAG) || pxServer->GetShapeHash() != MAP_FLAG_TYPE)
            return;
        const Dosk_ClientEntity_PhysicsObject* pxClient = Dosk_ClientEntity_PhysicsObject::s_xList.FindLive(pxServer->GetGUID());
        // An object without a live client entity uses up no slot, so the filled entries stay
        // contiguous.
        if (!pxClient)
            return;
        VyrFlag& x = s_axVyrFlagData[uFlags];
        x.bCaptured = pxClient->GetInvisibility() == 0;
        x.xPosition = pxClient->GetCurrentPosition();
        WorldToMap(x.xPosition.x, x.xPosition.z, x.fMapX, x.fMapY);
        s_iCollectedFlagCount += x.bCaptured ? 1 : 0;
        ++uFlags;
    });
    // The icon goes 54 left of and 51 above the map point: (300, 200) becomes (246, 149).
    if (Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::FindMenuPageByID(PAGE_MAP))
        for (u32 i = 0; i < MAP_FLAGS; ++i)
            PlaceIcon(pxPage, FlagIcon(i), s_axVyrFlagData[i].fMapX - 54.0f, s_axVyrFlagData[i].fMapY - 51.0f);
}

void Dosk_Menus::VYR_MapUpdate()
{
    // Called ahead of the active test because it also clears the count once the map is closed.
    VYR_UpdateFlagInfo();
    if (!s_bVyrMapActive)
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::FindMenuPageByID(PAGE_MAP);
    const struct
    {
        u16 uClass;
        u32 uIcon;
    } axCharacters[] = {{0x8009, ICON_PIMM}, {0x800A, ICON_DORB}};
    for (const auto& c : axCharacters)
    {
        // Without the character the icon stays where it was.
        Orvan_Vector_3 xAt(0.0f, 0.0f, 0.0f);
        if (!ControlledPosition(c.uClass, xAt))
            continue;
        f32 x, y;
        WorldToMap(xAt.x, xAt.z, x, y);
        if (pxPage)
            PlaceIcon(pxPage, c.uIcon, x - 32.0f, y - 32.0f);
    }
}

void Dosk_Menus_RegisterMapConsoleVars()
{
    constexpr auto K = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
    Orvan_CommandConsole::AddCmd(u"Map.Init", Cmd_InitMap, K, 0);
    Orvan_CommandConsole::AddCmd(u"Map.DeInit", Cmd_DeInitMap, K, 0);
    for (u32 i = 0; i < M::MAP_FLAGS; ++i)
    {
        char acName[16];
        // The nine-character prefix and the terminator leave room for six digits.
        std::snprintf(acName, sizeof(acName), "Map.Flag_%u", i);
        // Widens char by char, which is enough as the name is plain ASCII.
        const std::u16string xName(acName, acName + std::char_traits<char>::length(acName));
        Orvan_CommandConsole::AddVar(xName.c_str(), &M::s_axVyrFlagData[i].bCaptured, K, 0);
    }
    Orvan_CommandConsole::AddVar(u"Map.FlagsGot", &M::s_iCollectedFlagCount, 0, 20, K, 0);
}

#pragma once
// Turns a GUI object type id into a new object.
#include "engine/core/Orvan_Types.h"

class Orvan_GUIMenu_Root;
class Orvan_GUIMenu_Menu_Page;

class Orvan_GUIMenu_Factory
{
public:
    // Null for a type this system does not make, or when memory is short.
    static Orvan_GUIMenu_Root* Create(u32 uType);
    static Orvan_GUIMenu_Menu_Page* CreateMenuPage();
};

#pragma once
// Heap set-up guard. Every engine, AI and game source file holds one
// file-local instance so that the heap exists before any of its statics:
//   static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;
class Orvan_MemoryManagement_System
{
public:
    Orvan_MemoryManagement_System();

    static void Platform_Initialise();
    static void Platform_Shutdown();
};

/*
 * Both PlayRumble overloads ignore their arguments, and GetRumblerPosition leaves its output
 * unwritten, so its false result must be checked before the position is used.
 */
#include "engine/input/Dosk_Rumble_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Rumble_System::IsRumbleActive(unsigned int) { return true; }

bool Dosk_Rumble_System::GetRumblerPosition(unsigned int, Orvan_Vector_3&) { return false; }

void Dosk_Rumble_System::PlayRumble(unsigned int, unsigned int) {}

void Dosk_Rumble_System::PlayRumble(unsigned int, const Orvan_Vector_3&) {}

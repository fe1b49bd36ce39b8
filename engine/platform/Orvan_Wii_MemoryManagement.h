#pragma once
// The console half of the main heap: the allocator's grow and out-of-memory hooks.

// The main heap's grow hook: the first positive increment hands over the
// whole heap (its start aligned up to 4096); later non-zero increments get
// (void*)-1; an increment of 0 gives the heap's end (null before it is taken).
void* Orvan_Wii_GetHeapMem(int iIncrement);
// Called when the allocator cannot serve a request; the request yields null.
void Orvan_Wii_OutOfMem();

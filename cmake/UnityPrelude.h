// Put before each source of a unity unit: the heap guard every source holds
// gets a name of its own in each.
#define DOSK_UNITY_CAT2(a, b) a##b
#define DOSK_UNITY_CAT(a, b) DOSK_UNITY_CAT2(a, b)
#define Orvan_MMS_InitialiserObject DOSK_UNITY_CAT(Orvan_MMS_InitialiserObject_, __COUNTER__)

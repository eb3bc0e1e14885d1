// The smallest plug-in-shaped module: one export that does nothing. Loading it
// and calling its export is what any plug-in costs the host at the least.
extern "C" __declspec(dllexport) int BenchEmptyExport(void) { return 1; }

#include "instances/instance_map.h"

// Placeholder until the instance map is built: no slot is ever held, so there is nothing to release.
void ClearMapPrinter(HANDLE, const wchar_t*, const wchar_t*, int) {}

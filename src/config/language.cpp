#include "config/language.h"

// Placeholder until language selection is built: no section is ever selected.
int GetLanguageSetting(const wchar_t*, wchar_t* value, std::size_t capacity, const wchar_t*)
{
    if (value != nullptr && capacity > 0) value[0] = L'\0';
    return -1;
}

namespace {
HMODULE g_hResourceModule = nullptr;
}

void SetResourceModule(HMODULE module)
{
    g_hResourceModule = module;
}

HMODULE GetResourceModule()
{
    return g_hResourceModule;
}

#include "base/security_text.h"

#include <sddl.h>

UniqueHandle<LocalMemTraits> SecurityFromText(const wchar_t* text, DWORD* error) noexcept
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    *error = ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr)
                 ? ERROR_SUCCESS
                 : GetLastError();
    return UniqueHandle<LocalMemTraits>(descriptor);
}

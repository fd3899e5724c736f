#pragma once
// Security descriptors written as text (the system's descriptor language), for the named objects and files the
// program shares with other users of the machine.
#include <windows.h>

#include "base/unique_handle.h"

// The descriptor the text describes; empty, with the error in *error, when it cannot be made.
UniqueHandle<LocalMemTraits> SecurityFromText(const wchar_t* text, DWORD* error) noexcept;

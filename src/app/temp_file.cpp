/*
 * No method here touches a file: CreateName, Write and ReadAll return 0, Close and Delete 1.
 */
#include "app/temp_file.h"

TempFile::~TempFile() {}
int TempFile::CreateName() { return 0; }
int TempFile::Write(const void*, DWORD, DWORD*) { return 0; }
int TempFile::ReadAll(const wchar_t*, BYTE**, DWORD*) { return 0; }
int TempFile::Close() { return 1; }
int TempFile::Delete() { return 1; }
void TempFile::Release() {}

#pragma once
// One move-only owner for every kind of Windows handle; each kind names its null value and its close call.
#include <windows.h>
#include <winspool.h>
#include <utility>

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle h) noexcept : m_h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_h(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return Traits::IsValid(m_h); }
    // Whoever takes the handle takes the duty to close it.
    [[nodiscard]] Handle release() noexcept { return std::exchange(m_h, Traits::Null()); }

    // Closing keeps the caller's last error intact, so a failure can still be reported after cleanup.
    void reset(Handle h = Traits::Null()) noexcept
    {
        Handle old = std::exchange(m_h, h);
        if (Traits::IsValid(old)) {
            DWORD err = GetLastError();
            Traits::Close(old);
            SetLastError(err);
        }
    }
    // For out-parameters: closes the current handle first.
    Handle* put() noexcept
    {
        reset();
        return &m_h;
    }

private:
    Handle m_h = Traits::Null();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { RegCloseKey(h); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { FreeLibrary(h); }
};
struct MapViewTraits {
    using Handle = void*;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { UnmapViewOfFile(h); }
};
struct PrinterTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ClosePrinter(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { FindClose(h); }
};
struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};
struct MenuTraits {
    using Handle = HMENU;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DestroyMenu(h); }
};
struct DcTraits {
    using Handle = HDC;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DeleteDC(h); }
};
struct IconTraits {
    using Handle = HICON;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DestroyIcon(h); }
};
struct WindowTraits {
    using Handle = HWND;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DestroyWindow(h); }
};
struct BitmapTraits {
    using Handle = HBITMAP;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};
struct LocalMemTraits {
    using Handle = HLOCAL;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { LocalFree(h); }
};

// A zero-filled block of the process heap (HeapAlloc), for answers whose size the system tells first.
struct HeapMemTraits {
    using Handle = void*;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { HeapFree(GetProcessHeap(), 0, h); }
};
// Not closes but gives back: a mutex this thread owns, a unit taken from a semaphore, an exclusive hold of
// a slim reader/writer lock. The object itself stays open, owned elsewhere.
struct MutexHoldTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ReleaseMutex(h); }
};
struct SemaphoreUnitTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ReleaseSemaphore(h, 1, nullptr); }
};
struct SrwExclusiveTraits {
    using Handle = SRWLOCK*;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ReleaseSRWLockExclusive(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueMapView = UniqueHandle<MapViewTraits>;
using UniquePrinter = UniqueHandle<PrinterTraits>;
using UniqueFind = UniqueHandle<FindTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueDc = UniqueHandle<DcTraits>;  // created DCs (CreateCompatibleDC, CreateIC), not GetDC's
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueLocalMem = UniqueHandle<LocalMemTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;  // windows of one's own thread only
using UniqueBitmap = UniqueHandle<BitmapTraits>;
using UniqueHeapMem = UniqueHandle<HeapMemTraits>;
using UniqueMutexHold = UniqueHandle<MutexHoldTraits>;
using UniqueSemaphoreUnit = UniqueHandle<SemaphoreUnitTraits>;
using UniqueSrwExclusive = UniqueHandle<SrwExclusiveTraits>;

// A zero-filled heap block of the given size; empty when the heap has no room for it.
[[nodiscard]] inline UniqueHeapMem AllocateZeroed(SIZE_T bytes) noexcept
{
    return UniqueHeapMem(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
}

// Waits for the lock and holds it exclusively until the hold ends.
[[nodiscard]] inline UniqueSrwExclusive HoldExclusive(SRWLOCK& lock) noexcept
{
    AcquireSRWLockExclusive(&lock);
    return UniqueSrwExclusive(&lock);
}

#include "base/log_format.h"

#include <cstdio>

#include "base/bounded_text.h"

std::string FormatLogPrefix(std::uint32_t processId, std::uint32_t tickCount)
{
    char buf[64];
    // At most 23 characters for any process id and tick count; should the call fail, no prefix rather than
    // whatever the buffer held.
    if (std::snprintf(buf, sizeof buf, "%04X;%5u:%02u.%03u; ", static_cast<unsigned>(processId),
                      static_cast<unsigned>(tickCount / 60000u), static_cast<unsigned>(tickCount / 1000u % 60u),
                      static_cast<unsigned>(tickCount % 1000u)) < 0)
        return {};
    return buf;
}

std::string NarrowLogText(const wchar_t* text)
{
    std::string out;
    if (text == nullptr) return out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        const auto c = static_cast<std::uint32_t>(static_cast<std::uint16_t>(*p));
        out.push_back(c <= 0xFFu ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    }
    return out;
}

std::string FormatLogPlain(const wchar_t* text)
{
    return NarrowLogText(text) + "\n";
}

std::string FormatLogStr(const wchar_t* name, const wchar_t* text)
{
    return NarrowLogText(name) + " : " + NarrowLogText(text) + "\n";
}

std::string FormatLogNum(const wchar_t* name, std::int32_t number)
{
    return NarrowLogText(name) + " : " + std::to_string(number) + "\n";
}

void FormatLogLockName(const wchar_t* path, wchar_t* name, std::size_t capacity)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* c = path; c != nullptr && *c != L'\0'; ++c) {
        const wchar_t upper = (*c >= L'a' && *c <= L'z') ? static_cast<wchar_t>(*c - L'a' + L'A') : *c;
        hash = (hash ^ static_cast<std::uint16_t>(upper)) * 1099511628211ull;
    }
    // 33 characters: always fits the lock name's capacity.
    (void)FormatBounded(name, capacity, L"Q_S40IC.LOG.lock.%08lX%08lX", static_cast<unsigned long>(hash >> 32),
                        static_cast<unsigned long>(hash & 0xFFFFFFFFu));
}

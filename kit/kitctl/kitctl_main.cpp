// kitctl: installs the sample driver kit into the Wine prefix the way a driver's installer would, and
// manages the kit's printers. kit/README.md describes every command.
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "kitctl/kitctl_actions.h"
#include "kitctl/kitctl_command.h"

int wmain(int argc, wchar_t** argv)
{
    // Plain line feeds, as the scripts and tests that read the output expect.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    const std::vector<std::wstring> args(argv + 1, argv + argc);
    const KitParseResult parsed = ParseKitArguments(args);
    if (!parsed.ok) {
        WriteText(stderr, L"kitctl: " + parsed.error + L"\n" + KitUsage());
        return 2;
    }
    if (parsed.command.verb == KitVerb::Help) {
        WriteText(stdout, KitUsage());
        return 0;
    }
    const std::wstring failure = RunKitCommand(parsed.command);
    if (!failure.empty()) {
        WriteText(stderr, L"kitctl: " + failure + L"\n");
        return 1;
    }
    return 0;
}

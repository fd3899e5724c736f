/*
 * Hands the instance handle and command line to RunTrayProcess, whose result becomes the exit
 * code.
 */
#include <windows.h>

#include "app/tray_icon_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    return RunTrayProcess(instance, commandLine);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Terminal.h"

#include "converter/platform/windows/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace ortholume::converter::platform
{
namespace
{
bool drawsWithEscapes = false;

bool isConsole (DWORD stream) noexcept
{
    DWORD mode = 0;
    return GetConsoleMode (GetStdHandle (stream), &mode) != 0;
}
} // namespace

std::vector<std::string> commandLineArguments (int, char**)
{
    // The narrow argv holds the names in the ANSI code page, which loses characters.
    int count = 0;
    auto** const wide = CommandLineToArgvW (GetCommandLineW(), &count);
    std::vector<std::string> arguments;

    for (int i = 1; i < count; ++i)
        arguments.push_back (windows::narrow (wide[i]));

    LocalFree (wide);
    return arguments;
}

void setUpStandardStreams() noexcept
{
    // Bytes as given: UTF-8 to the console, and lines ending as they do elsewhere.
    SetConsoleOutputCP (CP_UTF8);
    _setmode (_fileno (stdout), _O_BINARY);
    _setmode (_fileno (stderr), _O_BINARY);

    DWORD mode = 0;
    const auto errorStream = GetStdHandle (STD_ERROR_HANDLE);

    if (GetConsoleMode (errorStream, &mode))
        drawsWithEscapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0
                           || SetConsoleMode (errorStream, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool standardErrorIsTerminal() noexcept
{
    return isConsole (STD_ERROR_HANDLE);
}

std::string progressLineEraser (std::size_t shownCharacters)
{
    // Consoles before Windows 10 know no escapes: spaces over the line instead.
    if (drawsWithEscapes)
        return "\r\033[K";

    return "\r" + std::string (shownCharacters, ' ') + "\r";
}
} // namespace ortholume::converter::platform

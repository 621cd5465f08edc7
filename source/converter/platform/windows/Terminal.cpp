// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Terminal.h"

#include "converter/platform/windows/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace ortholume::converter::platform
{
namespace
{
bool isConsole (DWORD stream) noexcept
{
    DWORD mode = 0;
    return GetConsoleMode (GetStdHandle (stream), &mode) != 0;
}

/** The files a name with * or ? in its last part matches, in order of name, as
    a shell elsewhere gives them; the name itself when none does. */
std::vector<std::wstring> expandWildcards (const std::wstring& argument)
{
    const auto namePart = argument.find_last_of (L"\\/:") + 1;

    if (argument.empty() || argument[0] == L'-' || argument.find_first_of (L"*?", namePart) == std::wstring::npos)
        return { argument };

    std::vector<std::wstring> matches;
    WIN32_FIND_DATAW found {};
    const auto search = FindFirstFileW (argument.c_str(), &found);

    if (search != INVALID_HANDLE_VALUE)
    {
        do
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0 && std::wcscmp (found.cFileName, L".") != 0
                && std::wcscmp (found.cFileName, L"..") != 0)
                matches.push_back (argument.substr (0, namePart) + found.cFileName);
        while (FindNextFileW (search, &found));

        FindClose (search);
    }

    if (matches.empty())
        return { argument };

    std::sort (matches.begin(), matches.end());
    return matches;
}
} // namespace

std::vector<std::string> commandLineArguments (int, char**)
{
    // The narrow argv holds the names in the ANSI code page, which loses
    // characters; and cmd.exe leaves wildcards to the program.
    int count = 0;
    auto** const wide = CommandLineToArgvW (GetCommandLineW(), &count);
    std::vector<std::string> arguments;

    for (int i = 1; i < count; ++i)
        for (const auto& argument : expandWildcards (wide[i]))
            arguments.push_back (windows::narrow (argument));

    LocalFree (wide);
    return arguments;
}

void setUpStandardStreams() noexcept
{
    // Bytes as given: UTF-8 to the console, and lines ending as they do elsewhere.
    // The code page belongs to the console, which outlives us: what it had is
    // given back at exit.
    static const auto codePage = GetConsoleOutputCP();

    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP (CP_UTF8))
        std::atexit ([] { SetConsoleOutputCP (codePage); });

    _setmode (_fileno (stdout), _O_BINARY);
    _setmode (_fileno (stderr), _O_BINARY);
}

bool standardErrorIsTerminal() noexcept
{
    return isConsole (STD_ERROR_HANDLE);
}

std::string progressLineEraser (std::size_t shownCharacters)
{
    // Spaces over the line: every console shows them, while escape sequences
    // need a console that both has and honours virtual-terminal mode.
    return "\r" + std::string (shownCharacters, ' ') + "\r";
}
} // namespace ortholume::converter::platform

#pragma once
// Small helpers shared by the in-prefix test programs.

#include <windows.h>

#include <string>
#include <vector>

// A file named `name` in the folder of the running program.
std::wstring besideSelf(const wchar_t* name);

bool readFileBytes(const std::wstring& path, std::string& bytes);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
bool appendFileBytes(const std::wstring& path, const std::string& bytes);

// A JSON string literal (UTF-8); an unpaired surrogate is kept as a \u escape.
std::string jsonString(const std::wstring& text);

// {"NAME": "value", ...} of this process's environment.
std::string environmentJson();

// The kind of a standard handle as a JSON string: "disk", "char", "pipe",
// "unknown", or "none" when there is no handle.
std::string handleKindJson(DWORD which);

// "startup_flags": N, "show_window": N -- two members for a JSON object, of
// what GetStartupInfoW says this process was handed.
std::string startupFieldsJson();

// The command line split the way CommandLineToArgvW splits it.
std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine);

// One argument quoted so that splitCommandLine gives it back unchanged.
std::wstring quoteArgument(const std::wstring& argument);

// Decimal or 0x-prefixed hexadecimal; `fallback` when there is nothing to read.
unsigned long parseCode(const std::string& text, unsigned long fallback);

// The exit code kept in `name` beside the program, else `fallback`.
unsigned long codeFromFile(const wchar_t* name, unsigned long fallback);

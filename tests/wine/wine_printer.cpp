// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
//
// A printer for the tests under Wine, which has none without a CUPS server: made as Wine makes one for each
// CUPS queue (its PostScript driver, with the PPD Wine carries for queues without one), as the default
// printer. Its jobs go to a Unix file through Wine's spooler, in place of a queue.
//
//   wine_printer.exe add NAME UNIX_FILE
//   wine_printer.exe remove NAME
//
// Exits 0 when done, 1 with a message on stderr otherwise.

// windows.h first: the others need what it declares.
#include <windows.h>

#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <string>

namespace {

// The port Wine's spooler sends to the file named for it in the registry.
const wchar_t *const Port = L"LPT1:";
const wchar_t *const SpoolerKey = L"Software\\Wine\\Printing\\Spooler";

int Fail(const char *what)
{
    std::fprintf(stderr, "wine_printer: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

// Wine's PPD for printers without one of their own, a resource of its winspool.drv, written to path.
bool WriteFallbackPpd(const std::wstring &path)
{
    HMODULE winspool = GetModuleHandleW(L"winspool.drv");
    HRSRC resource = winspool ? FindResourceW(winspool, MAKEINTRESOURCEW(1), L"PPDFILE") : nullptr;
    HGLOBAL loaded = resource ? LoadResource(winspool, resource) : nullptr;
    const auto *text = loaded ? static_cast<const char *>(LockResource(loaded)) : nullptr;
    if (!text)
        return false;
    // The resource may end in padding zeros.
    const DWORD size = static_cast<DWORD>(strnlen(text, SizeofResource(winspool, resource)));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

int Add(std::wstring name, std::wstring spoolFile)
{
    wchar_t folder[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, folder))
        return Fail("GetTempPath");
    std::wstring ppd = std::wstring(folder) + L"wine_printer.ppd";
    if (!WriteFallbackPpd(ppd))
        return Fail("writing Wine's PPD");

    // Wine's own print processor passes the driver's PostScript on as it is.
    std::wstring driverFile = L"wineps.drv", processor = L"winprint", raw = L"RAW", port = Port, empty;
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = name.data();
    driver.pDriverPath = driverFile.data();
    driver.pDataFile = ppd.data();
    driver.pConfigFile = driverFile.data();
    driver.pDefaultDataType = raw.data();
    const bool added =
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&driver), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)
        || GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED;
    DeleteFileW(ppd.c_str()); // copied with the driver
    if (!added)
        return Fail("AddPrinterDriverEx");

    const DWORD bytes = static_cast<DWORD>((spoolFile.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_CURRENT_USER, SpoolerKey, Port, REG_SZ, spoolFile.c_str(), bytes) != ERROR_SUCCESS)
        return Fail("setting the port's file");

    PRINTER_INFO_2W printer{};
    printer.pPrinterName = name.data();
    printer.pPortName = port.data();
    printer.pDriverName = name.data();
    printer.pPrintProcessor = processor.data();
    printer.pDatatype = raw.data();
    printer.pComment = printer.pLocation = printer.pParameters = printer.pShareName = printer.pSepFile = empty.data();
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
    if (!handle && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
        return Fail("AddPrinter");
    if (handle)
        ClosePrinter(handle);
    return SetDefaultPrinterW(name.c_str()) ? 0 : Fail("SetDefaultPrinter");
}

int Remove(std::wstring name)
{
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, &access))
        return Fail("OpenPrinter");
    const bool deleted = DeletePrinter(handle);
    ClosePrinter(handle);
    if (!deleted)
        return Fail("DeletePrinter");
    DeletePrinterDriverExW(nullptr, nullptr, name.data(), 0, 0);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, SpoolerKey, Port);
    return 0;
}

} // namespace

int main()
{
    // The arguments as Windows has them, not in the ANSI code page of main's.
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argv && argc > 1 ? argv[1] : L"";
    if (command == L"add" && argc == 4)
        return Add(argv[2], argv[3]);
    if (command == L"remove" && argc == 3)
        return Remove(argv[2]);
    std::fprintf(stderr, "usage: wine_printer.exe add NAME UNIX_FILE | remove NAME\n");
    return 2;
}

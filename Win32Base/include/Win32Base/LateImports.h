// System libraries bound at the first call of one of their functions rather than when the
// process starts (cmake/LateImports.cmake makes their import libraries). A program that starts
// another at once never pays for the libraries only its windows need.
//
// Each imported function's address slot first points at a stub of the generated library that
// keeps every argument register (the vector registers too), binds the function by name through
// win32::BindLateImport and jumps to it. A library or function that can't be bound goes to the
// program's failure handler, which must end the process: there is no function to return to.
#pragma once

#include <windows.h>

namespace win32 {

// One system library: its file name and, once loaded, its module.
struct LateImportLibrary {
    HMODULE module;
    const char* file;
};

// One imported function: its address slot, its exported name and its library. The generated
// import libraries lay these out; the layout is shared with their stubs.
struct LateImport {
    void** slot;
    const char* name;
    LateImportLibrary* library;
};

// Called with the library's file, the function's name and the system's error code. It should
// record the failure where people look and end the process; if it returns, the process ends with
// exit code 3.
using LateImportFailureHandler = void (*)(const char* library, const char* function, DWORD error);

// Sets the handler for the rest of the process; returns the previous one (null for none).
LateImportFailureHandler SetLateImportFailureHandler(LateImportFailureHandler handler);

// Binds one import, stores the address in its slot and returns it. Never returns null.
extern "C" void* BindLateImport(LateImport* import);

}  // namespace win32

#pragma once
// The COM apartments the loader's main thread enters, each for the life of its object.
#include <objbase.h>
#include <ole2.h>

// What a window that hosts the browser needs: OLE's apartment (drag and drop, the clipboard and
// in-place activation go through it, not only COM's).
class OleApartment {
public:
    OleApartment() : m_result(OleInitialize(nullptr)) {}
    ~OleApartment()
    {
        if (SUCCEEDED(m_result))
            OleUninitialize();
    }
    OleApartment(const OleApartment&) = delete;
    OleApartment& operator=(const OleApartment&) = delete;
    bool ok() const { return SUCCEEDED(m_result); }

private:
    HRESULT m_result;
};

// What the shell asks of a thread that starts a program through it: a single-threaded apartment
// without OLE 1.0's DDE.
class ShellApartment {
public:
    ShellApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ShellApartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ShellApartment(const ShellApartment&) = delete;
    ShellApartment& operator=(const ShellApartment&) = delete;

private:
    HRESULT m_result;
};

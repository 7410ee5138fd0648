#pragma once
// The COM apartment of the loader's window thread, for the life of its object.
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

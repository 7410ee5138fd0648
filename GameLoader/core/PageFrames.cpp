#include "PageFrames.h"

#include "PageOrigin.h"

namespace {

// Documents without an address of their own take the origin of the document that made them.
bool InheritsOrigin(const std::wstring& address)
{
    return address == L"about:blank" || address == L"about:srcdoc";
}

}  // namespace

void PageFrames::TopLevelNavigationStarted()
{
    m_topDocument.clear();
    m_foreignFrame = false;
}

void PageFrames::TopLevelDocumentArrived(const std::wstring& address)
{
    m_topDocument = address;
    m_foreignFrame = false;
}

void PageFrames::FrameNavigated(const std::wstring& address)
{
    if (InheritsOrigin(address))
        return;
    const std::wstring origin = AddressOrigin(address);
    if (origin.empty() || origin != AddressOrigin(m_topDocument))
        m_foreignFrame = true;
}

bool PageFrames::TrustsUnnamedCaller(const std::wstring& pageAddress) const
{
    return !m_foreignFrame && IsGamePageDocument(m_topDocument, pageAddress);
}

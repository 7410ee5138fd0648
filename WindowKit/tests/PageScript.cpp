/*
 * Runs one piece of script text in a fresh in-process JScript engine and tears the engine down
 * again before returning. A failed COM call is recorded as a test failure, with its HRESULT in
 * hex.
 */
#include "PageScript.h"

#include <gtest/gtest.h>

namespace pagescript {
namespace {
const CLSID kClsidJScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};
const IID kIidActiveScript = {0xbb1a2ae1, 0xa4f9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
// The parser interface follows the build's architecture; MinGW's libuuid lacks both IIDs.
#ifdef _WIN64
const IID kIidActiveScriptParse = {0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};
#else
const IID kIidActiveScriptParse = {0xbb1a2ae2, 0xa4f9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
#endif
}  // namespace

// COM must already be initialised on the calling thread, since nothing here does it. The script
// reaches its "window" object through site.GetItemInfo, and site must outlive the call because its
// AddRef and Release keep no count.
bool RunPageScript(IDispatch* window, ScriptSite& site, const wchar_t* code) {
    IActiveScript* engine = nullptr;
    HRESULT hr = ::CoCreateInstance(kClsidJScript, nullptr, CLSCTX_INPROC_SERVER, kIidActiveScript,
                                    reinterpret_cast<void**>(&engine));
    if (FAILED(hr)) {
        ADD_FAILURE() << "no JScript engine: " << std::hex << hr;
        return false;
    }
    bool ok = false;
    bool sited = false;
    IActiveScriptParse* parser = nullptr;
    hr = engine->QueryInterface(kIidActiveScriptParse, reinterpret_cast<void**>(&parser));
    if (SUCCEEDED(hr)) {
        const char* step = "SetScriptSite";
        // Each comma expression names its call before making it, and && stops at the first
        // failure, so step and hr describe the call that failed. The order matters: "window" is
        // added before the text that uses it is parsed, and in the started state ParseScriptText
        // runs the code at once.
        if ((sited = SUCCEEDED(hr = engine->SetScriptSite(&site))) && (step = "InitNew", SUCCEEDED(hr = parser->InitNew())) &&
            (step = "AddNamedItem", SUCCEEDED(hr = engine->AddNamedItem(L"window", SCRIPTITEM_ISVISIBLE))) &&
            (step = "SetScriptState", SUCCEEDED(hr = engine->SetScriptState(SCRIPTSTATE_STARTED))) &&
            (step = "ParseScriptText",
             SUCCEEDED(hr = parser->ParseScriptText(code, nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE, nullptr, nullptr)))) {
            ok = true;
        } else {
            ADD_FAILURE() << step << " failed: " << std::hex << hr;
        }
        parser->Release();
    } else {
        ADD_FAILURE() << "no parser: " << std::hex << hr;
    }
    // Closing an engine that never had a site crashes Wine's script engine.
    if (sited) engine->Close();
    engine->Release();
    (void)window;
    return ok;
}


}  // namespace pagescript

#include "CleanupWorker.h"

#include <memory>
#include <mutex>

#include "DlgMain.h"
#include "RemovalEngine.h"
#include "ScriptBindings.h"
#include "Win32Base/UniqueHandle.h"

namespace cleanup {

namespace {

struct Shared {
  std::mutex mutex;
  bool busy = false;
  // Set while no clean-up runs.
  win32::UniqueHandle idle{::CreateEventW(nullptr, TRUE, TRUE, nullptr)};
};

Shared& State() {
  static Shared* state = [] {
    // Never destroyed: a worker may still signal it while the process ends.
    static Shared shared;
    return &shared;
  }();
  return *state;
}

// Waits for the handle, dispatching this thread's messages; a quit message is put back for the
// loop that waits for it.
bool WaitDispatching(HANDLE handle, DWORD milliseconds) {
  const ULONGLONG until = ::GetTickCount64() + milliseconds;
  bool quit = false;
  int quitCode = 0;
  bool signalled = false;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
    const DWORD wait = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) {
      signalled = true;
      break;
    }
    if (wait != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  if (quit) ::PostQuitMessage(quitCode);
  return signalled;
}

struct Job {
  std::wstring directory;
  bool keepResources;
  HMODULE module;  // a reference of the worker's own: the module stays while the worker runs
  uninst::CleanupResult result;  // read by the caller once the worker has ended
};

DWORD WINAPI Work(void* parameter) {
  Job* job = static_cast<Job*>(parameter);
  {
    ReinstallQuestions questions(job->keepResources);
    job->result = uninst::RemoveOldInstallation(job->directory, questions, uninst::CurrentFileUtil(),
                                                uninst::StandardRemovalLog());
  }
  Shared& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.busy = false;
    ::SetEvent(state.idle.get());
  }
  const HMODULE module = job->module;
  if (module) ::FreeLibraryAndExitThread(module, 0);
  return 0;
}

HMODULE ReferenceThisModule() {
  static const char inThisModule = 0;
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&inThisModule), &module);
  return module;
}

}  // namespace

uninst::CleanupResult RunAndWait(const std::wstring& directory, bool keepResources) {
  const ScriptCallbacksHeld held;
  Shared& state = State();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (!state.busy) {
        state.busy = true;
        ::ResetEvent(state.idle.get());
        break;
      }
    }
    // One clean-up at a time: the second waits for the first.
    WaitDispatching(state.idle.get(), INFINITE);
  }
  // The caller keeps the job: it waits for the worker's end, and the worker's last act may be to
  // unload the module whose code would free it.
  Job job{directory, keepResources, ReferenceThisModule(), uninst::CleanupResult::Refused};
  win32::UniqueHandle thread(::CreateThread(nullptr, 0, Work, &job, 0, nullptr));
  if (!thread) {
    if (job.module) ::FreeLibrary(job.module);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.busy = false;
    ::SetEvent(state.idle.get());
    return uninst::CleanupResult::Refused;
  }
  if (!WaitDispatching(thread.get(), INFINITE)) ::WaitForSingleObject(thread.get(), INFINITE);
  return job.result;
}

bool WaitUntilIdle(DWORD milliseconds) { return WaitDispatching(State().idle.get(), milliseconds); }

}  // namespace cleanup

#pragma once
// How long a window's thread keeps messages waiting: from a thread of its own, WM_NULL is sent to
// the window every 20 ms (start to start) with SendMessageTimeoutW; how long each answer took is
// one sample. A thread busy painting or working answers late; one that never answers counts
// with the time-out.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class StallProbe {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallProbe(HWND window, int periodMs = 20, UINT timeoutMs = 2000)
        : m_window(window), m_begin(Clock::now()) {
        m_thread = std::thread([this, periodMs, timeoutMs] {
            while (!m_stop) {
                const auto start = Clock::now();
                DWORD_PTR result = 0;
                const bool answered =
                    ::SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
                const auto end = Clock::now();
                if (!::IsWindow(m_window)) break;  // the program is ending
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_samples.push_back(Sample{Ms(start - m_begin), Ms(end - start), answered});
                }
                const auto next = start + std::chrono::milliseconds(periodMs);
                if (next > Clock::now()) std::this_thread::sleep_until(next);
            }
        });
    }
    ~StallProbe() { Stop(); }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Milliseconds since the probe began, on the probe's clock.
    double Now() const { return Ms(Clock::now() - m_begin); }

    struct Figures {
        int probes = 0;
        int unanswered = 0;
        double longestMs = 0;
        double longestAtMs = 0;  // when the longest wait began, since the probe began
        double medianMs = 0;
        int over50 = 0;
    };
    // Over the samples that began within [fromMs, toMs).
    Figures Summary(double fromMs = 0, double toMs = 1e300) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        Figures f;
        std::vector<double> waits;
        for (const Sample& s : m_samples) {
            if (s.atMs < fromMs || s.atMs >= toMs) continue;
            ++f.probes;
            f.unanswered += s.answered ? 0 : 1;
            f.over50 += s.waitMs > 50 ? 1 : 0;
            if (s.waitMs > f.longestMs) {
                f.longestMs = s.waitMs;
                f.longestAtMs = s.atMs;
            }
            waits.push_back(s.waitMs);
        }
        if (!waits.empty()) {
            std::nth_element(waits.begin(), waits.begin() + waits.size() / 2, waits.end());
            f.medianMs = waits[waits.size() / 2];
        }
        return f;
    }

private:
    struct Sample {
        double atMs;
        double waitMs;
        bool answered;
    };
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    HWND m_window;
    Clock::time_point m_begin;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
    std::thread m_thread;
};

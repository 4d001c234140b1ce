#pragma once

#include "platform/InputSources.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace irvo::sim {

// Keyboard layouts of the simulated Mac: U.S., Turkish Q, Turkish F, and a
// source without layout data. Safe to read from any thread.
class SimInputSources final : public platform::InputSources {
public:
    static constexpr const char* us = "com.apple.keylayout.US";
    static constexpr const char* turkishQ = "com.apple.keylayout.Turkish-QWERTY";
    static constexpr const char* turkishF = "com.apple.keylayout.Turkish";
    static constexpr const char* noLayoutData = "com.example.inputmethod.NoLayout";

    SimInputSources();
    std::optional<platform::InputSource> currentKeyboardLayoutInputSource() const override;
    uint32_t keyboardType() const override { return 40; } // an ANSI keyboard

    // Driver: the user picks another layout. Returns false for an unknown id.
    bool select(const std::string& id);
    std::vector<std::string> available() const;
    void setNoCurrentSource(bool none);
    // Called after every selection, as the system announces it to all apps.
    void setOnChange(std::function<void()> changed);

private:
    std::vector<platform::InputSource> m_sources;
    mutable std::mutex m_mutex;
    size_t m_current = 0;
    bool m_none = false;
    std::function<void()> m_onChange;
};

} // namespace irvo::sim

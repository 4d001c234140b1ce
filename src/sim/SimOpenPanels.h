#pragma once

#include "platform/OpenPanels.h"

#include <deque>

namespace irvo::sim {

// Open panels answered from a queue a test or script fills; with nothing
// queued the user cancels.
class SimOpenPanels final : public platform::OpenPanels {
public:
    std::optional<std::vector<std::filesystem::path>> runModal(const platform::OpenPanelOptions& options) override;

    // The next panel's answer: files chosen, or none to cancel.
    void answer(std::optional<std::vector<std::filesystem::path>> choice)
    {
        m_answers.push_back({choice.has_value(), choice.value_or(std::vector<std::filesystem::path> {})});
    }
    // Every panel shown, in order.
    const std::vector<platform::OpenPanelOptions>& shown() const { return m_shown; }

private:
    struct Answer {
        bool chosen = false;
        std::vector<std::filesystem::path> files;
    };
    std::deque<Answer> m_answers;
    std::vector<platform::OpenPanelOptions> m_shown;
};

} // namespace irvo::sim

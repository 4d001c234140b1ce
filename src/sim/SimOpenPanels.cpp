/*
 * Answers each modal open panel with the next queued answer, recording the panel's options first.
 * An empty queue, or a queued cancel, yields nullopt.
 */
#include "sim/SimOpenPanels.h"

namespace irvo::sim {

std::optional<std::vector<std::filesystem::path>> SimOpenPanels::runModal(const platform::OpenPanelOptions& options)
{
    m_shown.push_back(options);
    if (m_answers.empty())
        return std::nullopt;
    Answer next = std::move(m_answers.front());
    m_answers.pop_front();
    if (!next.chosen)
        return std::nullopt;
    return std::move(next.files);
}

} // namespace irvo::sim

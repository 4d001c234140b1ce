#include "base/Version.h"

#include <vector>

namespace irvo::base {

namespace version_detail {
    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::vector<std::string_view> runs(std::string_view text)
    {
        std::vector<std::string_view> out;
        size_t i = 0;
        while (i < text.size()) {
            size_t j = i + 1;
            while (j < text.size() && isDigit(text[j]) == isDigit(text[i]))
                ++j;
            out.push_back(text.substr(i, j - i));
            i = j;
        }
        return out;
    }

    int compareNumbers(std::string_view a, std::string_view b)
    {
        while (a.size() > 1 && a.front() == '0')
            a.remove_prefix(1);
        while (b.size() > 1 && b.front() == '0')
            b.remove_prefix(1);
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
}

int compareVersions(std::string_view a, std::string_view b)
{
    using namespace version_detail;
    const auto left = runs(a), right = runs(b);
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const bool numbers = isDigit(left[i].front()) && isDigit(right[i].front());
        const int c = numbers ? compareNumbers(left[i], right[i]) : left[i].compare(right[i]);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

} // namespace irvo::base

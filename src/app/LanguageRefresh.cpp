#include "app/LanguageRefresh.h"

#include "app/AppLanguage.h"
#include "app/LanguageStore.h"

namespace irvo {

ui::View LanguageRefresh::body(ui::Context& cx) const
{
    // Reading the revision makes every choice run this body again; only a
    // different language changes the identity and rebuilds the content.
    (void)cx.env<LanguageStore>().revision.get();
    return content().id(std::string(AppLanguage::current().rawValue()));
}

void followLanguage(ui::Context& cx)
{
    if (LanguageStore* store = cx.envIf<LanguageStore>())
        (void)store->revision.get();
}

} // namespace irvo

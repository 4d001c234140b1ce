/*
 * Checks how site addresses follow the interface language and how the footer and link rows open
 * them through the simulated workspace. Site::url prefixes a path by language: English gets no
 * prefix, Turkish and Spanish get theirs, and with no language chosen the system's preferred
 * language decides. Taps and clicks on the views are read back from the workspace's record of
 * opened addresses, and a last test checks openURL's return value.
 */
#include "AppViewFixture.h"

#include "app/Site.h"
#include "controls/LinkRow.h"
#include "controls/PageFooter.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

struct SiteLinksTest : test::AppViewFixture {
    // The workspace keeps every opened address in order, so back() is the latest.
    const std::vector<std::string>& opened() { return mac->workspace().openedURLs(); }
};

TEST_F(SiteLinksTest, AddressesCarryTheInterfaceLanguage)
{
    EXPECT_EQ(Site::host(), "irvo.app");
    struct Case {
        std::optional<AppLanguage> chosen;
        std::vector<std::string> system;
        std::string privacy;
    };
    // A chosen language wins over the system's; an unsupported system language such as German
    // falls back to the unprefixed English address.
    const Case cases[] = {
        {AppLanguage::tr, {"en-US"}, "https://irvo.app/tr/privacy/"},
        {AppLanguage::en, {"tr-TR"}, "https://irvo.app/privacy/"},
        {AppLanguage::es, {"en-US"}, "https://irvo.app/es/privacy/"},
        // Nothing chosen: the system's language decides.
        {std::nullopt, {"es-ES"}, "https://irvo.app/es/privacy/"},
        {std::nullopt, {"de-DE"}, "https://irvo.app/privacy/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.privacy);
        mac->locale().setPreferredLanguages(c.system);
        if (c.chosen)
            use(*c.chosen);
        else
            mac->defaults().remove(AppLanguage::settingsKey);
        EXPECT_EQ(Site::url("/privacy/"), c.privacy);
    }
    use(AppLanguage::tr);
    EXPECT_EQ(Site::url("/"), "https://irvo.app/tr/");
    EXPECT_EQ(Site::url("/support/"), "https://irvo.app/tr/support/");
}

// For each language the footer link is a footnote-sized button, opens that language's home page
// and is centred on the form within 12 points. A footer drawn before a switch to Spanish must
// still open the Spanish page.
TEST_F(SiteLinksTest, TheFooterLinksHomeInEachLanguage)
{
    for (auto [language, home] :
         {std::pair {AppLanguage(AppLanguage::tr), "https://irvo.app/tr/"},
          std::pair {AppLanguage(AppLanguage::en), "https://irvo.app/"},
          std::pair {AppLanguage(AppLanguage::es), "https://irvo.app/es/"}}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        use(language);
        auto h = host(Form({Section({Text("…")}), PageFooter()}), {500, 200});
        auto link = h->find(Query::text("irvo.app") && Query::role(Role::button));
        ASSERT_TRUE(link) << h->root().dump();
        EXPECT_DOUBLE_EQ(link.find(Query::role(Role::text)).font().pointSize, Font::footnote().pointSize);
        link.tap();
        ASSERT_FALSE(opened().empty());
        EXPECT_EQ(opened().back(), home);
        // Centred across the form.
        auto form = h->find(Query::role(Role::form));
        auto text = link.find(Query::role(Role::text));
        EXPECT_NEAR(text.frame().midX(), form.frame().midX(), 12);
    }
    // The language in use at the click counts, not the one it was drawn in.
    auto h = host(PageFooter(), {500, 60});
    use(AppLanguage::es);
    h->find(Query::text("irvo.app") && Query::role(Role::button)).tap();
    EXPECT_EQ(opened().back(), "https://irvo.app/es/");
}

// Only the title shows, with two images: the symbol, and the arrow past 380 of the 400 width. A
// click in the empty middle at (200, 15) opens the address, whose Turkish prefix comes from the
// fixture's default language. With a value text, that text stands before the arrow in the
// secondary colour.
TEST_F(SiteLinksTest, LinkRowOpensItsAddressFromAnywhereOnTheRow)
{
    auto h = host(LinkRow("Gizlilik Politikası", "hand.raised", Site::url("/privacy/")), {400, 30});
    EXPECT_EQ(h->root().texts(), std::vector<std::string> {"Gizlilik Politikası"}) << "no value text";
    auto images = h->findAll(Query::role(Role::image));
    ASSERT_EQ(images.size(), 2u) << "the symbol and the arrow";
    EXPECT_GT(images[1].frame().x, 380) << "the arrow at the trailing edge";
    EXPECT_EQ(images[1].foregroundColor(), Color::tertiary().resolved(ColorScheme::light));
    EXPECT_EQ(
        h->find(Query::text("Gizlilik Politikası")).foregroundColor(), Color::primary().resolved(ColorScheme::light));

    // A click in the empty middle of the row opens it too.
    h->click({200, 15});
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened().back(), "https://irvo.app/tr/privacy/");

    auto mail = host(LinkRow("E-posta", "envelope", "mailto:destek@irvo.app", "destek@irvo.app"), {400, 30});
    auto value = mail->find(Query::text("destek@irvo.app") && Query::role(Role::text));
    ASSERT_TRUE(value);
    EXPECT_EQ(value.foregroundColor(), Color::secondary().resolved(ColorScheme::light));
    EXPECT_LT(value.frame().maxX(), mail->findAll(Query::role(Role::image)).back().frame().x)
        << "the value stands before the arrow";
    mail->find(Query::role(Role::button)).tap();
    EXPECT_EQ(opened().back(), "mailto:destek@irvo.app");
}

// openURL reports true only when the workspace handles the address; a refused address or a null
// platform gives false.
TEST_F(SiteLinksTest, OpeningReportsWhetherAnythingOpenedIt)
{
    EXPECT_TRUE(openURL(&mac->platform(), "https://irvo.app/"));
    mac->workspace().setOpenURLHandled(false);
    EXPECT_FALSE(openURL(&mac->platform(), "https://irvo.app/")) << "nothing handles it";
    EXPECT_FALSE(openURL(nullptr, "https://irvo.app/")) << "no platform";
}

} // namespace

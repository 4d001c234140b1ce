#include "support_settings/SettingsFixture.h"

#include <fstream>

namespace irvo::test {

class SupportSettingsJsonTest : public SettingsFixture { };

TEST_F(SupportSettingsJsonTest, Dump) { std::ofstream("/tmp/schema46.json") << schema->json().dump(1); }

} // namespace irvo::test

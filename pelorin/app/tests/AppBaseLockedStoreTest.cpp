// A start while another program holds the settings locked: one short wait, the
// language of the stored choice where it can be read, and nothing written over it.
#include "pelorin/app/AppBase.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using platform::test::HeldHive;
using platform::test::HiveHold;
using s::app::AppBase;
namespace registry = platform::registry;

registry::Key settingsKey() {
    return registry::Key(registry::Hive::CurrentUser, "Software\\Zelk\\Zelk Pelorin\\SaveData");
}

struct HoldCase {
    const char* name;
    HiveHold hold;
    const char* startsIn; // the stored choice when it can be read, else the locale's
};

void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class AppBaseLockedStore : public testing::TestWithParam<HoldCase> {};

TEST_P(AppBaseLockedStore, StartsAtOnceAndStoresNothingOverTheUsersChoice) {
    platform::test::RegistrySandbox sandbox;
    ASSERT_TRUE(settingsKey().setString("Language", "German"));
    ASSERT_TRUE(settingsKey().setString("Version", "0.99"));
    registry::closeHives();
    const auto file = registry::hiveFile(registry::Hive::CurrentUser);
    {
        const HeldHive held(file, GetParam().hold);
        ASSERT_TRUE(held.held());
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        AppBase::Options options;
        options.systemLanguage = u"Japanese";
        AppBase app(options);
        app.start();
        app.setLanguage(u"English");
        const auto spent = std::chrono::steady_clock::now() - start;
        const std::string diagnostic = testing::internal::GetCapturedStderr();

        // The lock is held throughout: a start that waited on it would take seconds.
        EXPECT_LT(spent, std::chrono::seconds(1));
        EXPECT_EQ(platform::toUtf8(app.localizer().current()->engName()), GetParam().startsIn);
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        EXPECT_NE(diagnostic.find("locked"), std::string::npos) << diagnostic;
    }
    registry::closeHives();
    EXPECT_EQ(settingsKey().getStringUtf8("Language", ""), "German");
    EXPECT_EQ(settingsKey().getStringUtf8("Version", ""), "0.99");
}

INSTANTIATE_TEST_SUITE_P(AppBase, AppBaseLockedStore,
                         testing::Values(HoldCase{"Writer", HiveHold::Writer, "German"},
                                         HoldCase{"Exclusive", HiveHold::Exclusive, "Japanese"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

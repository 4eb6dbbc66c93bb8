// SPDX-License-Identifier: GPL-3.0-or-later
// A start while another program holds the settings locked: one short wait, the
// language of the stored choice where it can be read, and nothing written over it.
#include "pelorin/app/AppBase.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/internal/HiveStore.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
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
        const std::size_t waitsBefore = registry::internal::lockWaits();
        AppBase::Options options;
        options.systemLanguage = u"Japanese";
        AppBase app(options);
        app.start();
        app.setLanguage(u"English");
        const std::size_t waits = registry::internal::lockWaits() - waitsBefore;
        const std::string diagnostic = testing::internal::GetCapturedStderr();

        // The lock is held throughout: a start that waited on each access would take
        // seconds, so it may begin one wait at most.
        EXPECT_LE(waits, 1u);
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

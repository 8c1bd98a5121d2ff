#pragma once
// Fixture for tests that go through the host's Java side: every method
// registered afresh, records cleared, and the test app configuration (with
// the test-only key file) in force; the game's services (tuning, debug
// switches, event bus, sound manager, user settings, table archive) start
// and end empty.
#include <string>

#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/foundation/ServicesSupport.h"

namespace qmtest {

inline std::string testAppConfigPath() {
  return (fixturesDir() / "keys" / "TEST-ONLY-app-config.json").string();
}

class HostJavaSideTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    resetServices(tempDir());
    kit::JniHelper::unregisterAllStaticMethods();
    qmhost::installJavaSide();
    qmhost::clearRecordedCalls();
    ASSERT_TRUE(QMAppConfig::loadFromFile(testAppConfigPath()));
    QMKeyMaterial::reloadDeployment();
  }
  void TearDown() override {
    resetServices(tempDir());
    kit::JniHelper::unregisterAllStaticMethods();
    qmhost::installJavaSide();
    QMAppConfig::resetToDefaults();
    QMKeyMaterial::reloadDeployment();
    KitTest::TearDown();
  }
};

}  // namespace qmtest

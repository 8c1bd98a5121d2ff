#pragma once
// Which kind of build this is. This build is the production build.
class QMEnv {
 public:
  // Made on first use.
  static QMEnv* getInstance();

  bool isDev() const { return false; }
  bool checkDev() const { return false; }
  bool isStaging() const { return false; }
  bool checkStaging() const { return false; }
  bool isProduction() const { return true; }
  bool checkProduction() const { return true; }

 private:
  QMEnv() = default;
};

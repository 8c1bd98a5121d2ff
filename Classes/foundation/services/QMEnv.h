#pragma once
// Which kind of build this is. A build is the production build unless it was
// configured as a development build (QM_DEVELOPMENT_BUILD), which answers
// development. No build answers staging.
class QMEnv {
 public:
  // Made on first use.
  static QMEnv* getInstance();

  bool isDev() const { return kDevelopment; }
  bool checkDev() const { return kDevelopment; }
  bool isStaging() const { return false; }
  bool checkStaging() const { return false; }
  bool isProduction() const { return !kDevelopment; }
  bool checkProduction() const { return !kDevelopment; }

 private:
  QMEnv() = default;
#ifdef QM_DEVELOPMENT_BUILD
  static constexpr bool kDevelopment = true;
#else
  static constexpr bool kDevelopment = false;
#endif
};

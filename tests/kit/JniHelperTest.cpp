/*
 * Exercises static Java methods that are implemented by C++ functions. A function is registered
 * under a class, name and signature, looked up into a JniMethodInfo, and called through the
 * environment stored there, which hands it the arguments as jvalues. Registrations are visible to
 * all threads and would outlast a test, so the fixture removes them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/JniHelper.h"

using kit::JniHelper;
using kit::JniMethodInfo;

namespace {

const char* const kClass = "test/Echo";

class JniHelperTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both methods are removed whichever of them the test registered; removing a missing one just
    // returns false, which is ignored here.
    JniHelper::unregisterStaticMethod(kClass, "join", "(Ljava/lang/String;IZJ)Ljava/lang/String;");
    JniHelper::unregisterStaticMethod(kClass, "count", "()I");
  }
};

TEST(JniSignatureTest, ParsesArgumentAndResultCodes) {
  // The parser gives one code for each argument: a class shrinks to L and an array to [ whatever
  // its elements or depth, so "([[Ljava/lang/String;I)[I" yields "[I" with result [. V is valid
  // only as the whole result, not as an argument or array element, and nothing may follow the
  // result.
  struct Case {
    const char* signature;
    bool ok;
    std::string args;
    char result;
  } cases[] = {
      {"()V", true, "", 'V'},
      {"(Ljava/lang/String;)V", true, "L", 'V'},
      {"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", true, "LLLI", 'V'},
      {"([B)Ljava/lang/String;", true, "[", 'L'},
      {"(ZBCSIJFD)Z", true, "ZBCSIJFD", 'Z'},
      {"([[Ljava/lang/String;I)[I", true, "[I", '['},
      {"", false, "", 0},
      {"V", false, "", 0},
      {"(", false, "", 0},
      {"()", false, "", 0},
      {"(V)V", false, "", 0},
      {"(L;)V", false, "", 0},
      {"(Ljava/lang/String)V", false, "", 0},
      {"(Q)V", false, "", 0},
      {"()VV", false, "", 0},
      {"()[V", false, "", 0},
  };
  for (const auto& c : cases) {
    std::vector<char> args;
    char result = 0;
    EXPECT_EQ(JniHelper::parseSignature(c.signature, args, result), c.ok) << c.signature;
    // The outputs are checked only for accepted signatures, so callers should not rely on them
    // after a refusal.
    if (c.ok) {
      EXPECT_EQ(std::string(args.begin(), args.end()), c.args) << c.signature;
      EXPECT_EQ(result, c.result) << c.signature;
    }
  }
}

TEST_F(JniHelperTest, LookupNeedsTheExactClassNameAndSignature) {
  ASSERT_TRUE(JniHelper::registerStaticMethod(kClass, "count", "()I",
                                              [](JNIEnv*, const std::vector<jvalue>&) {
                                                return JniHelper::integer(7);
                                              }));
  JniMethodInfo t;
  EXPECT_TRUE(JniHelper::getStaticMethodInfo(t, kClass, "count", "()I"));
  EXPECT_EQ(t.env->CallStaticIntMethod(t.classID, t.methodID), 7);
  // Each of these lookups differs from the registered method in one point: the result type, the
  // case of the method name, or the case of the class name.
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(t, kClass, "count", "()J"));
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(t, kClass, "Count", "()I"));
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(t, "test/echo", "count", "()I"));
  // A malformed signature is already refused at registration.
  EXPECT_FALSE(JniHelper::registerStaticMethod(kClass, "broken", "(I",
                                               [](JNIEnv*, const std::vector<jvalue>&) {
                                                 return JniHelper::none();
                                               }));
}

TEST_F(JniHelperTest, ArgumentsArriveInSignatureOrderAndStringsComeBack) {
  JniHelper::registerStaticMethod(
      kClass, "join", "(Ljava/lang/String;IZJ)Ljava/lang/String;",
      [](JNIEnv* env, const std::vector<jvalue>& a) {
        // A jvalue is a union, so the member read has to match the argument's code: l for the
        // string, i for I, z for Z and j for J.
        std::string s = JniHelper::jstring2string(static_cast<jstring>(a[0].l)) + "|" +
                        std::to_string(a[1].i) + "|" + std::to_string(a[2].z) + "|" +
                        std::to_string(a[3].j);
        return JniHelper::object(JniHelper::newStringUTF(env, s));
      });
  JniMethodInfo t;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kClass, "join", "(Ljava/lang/String;IZJ)Ljava/lang/String;"));
  // Taken before the test creates any string, as the base for the leak check at the end.
  size_t before = t.env->localRefCount();
  jstring arg = t.env->NewStringUTF("ä-text");
  // The casts give the arguments the types named by the signature. 1 shifted by 40 is
  // 1099511627776, which does not fit into 32 bits, so a shortened long would show in the text.
  auto* r = static_cast<jstring>(t.env->CallStaticObjectMethod(t.classID, t.methodID, arg, -3,
                                                               static_cast<jboolean>(1),
                                                               static_cast<jlong>(1) << 40));
  EXPECT_EQ(JniHelper::jstring2string(r), "ä-text|-3|1|1099511627776");
  t.env->DeleteLocalRef(arg);
  t.env->DeleteLocalRef(r);
  // Only the argument and the result were deleted by hand, so an equal count shows that the call
  // left no other local reference behind.
  EXPECT_EQ(t.env->localRefCount(), before);
}

TEST_F(JniHelperTest, RemovedMethodIsMissingAndAnEarlierIdAnswersZero) {
  JniHelper::registerStaticMethod(kClass, "count", "()I", [](JNIEnv*, const std::vector<jvalue>&) {
    return JniHelper::integer(7);
  });
  JniMethodInfo t;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kClass, "count", "()I"));
  EXPECT_TRUE(JniHelper::unregisterStaticMethod(kClass, "count", "()I"));
  EXPECT_FALSE(JniHelper::unregisterStaticMethod(kClass, "count", "()I"));
  // The IDs fetched earlier can still be used after the removal, but the function no longer runs:
  // its 7 would show here.
  EXPECT_EQ(t.env->CallStaticIntMethod(t.classID, t.methodID), 0);
  JniMethodInfo again;
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(again, kClass, "count", "()I"));
}

TEST_F(JniHelperTest, ReturnTypeOfTheCallMustMatchTheSignature) {
  JniHelper::registerStaticMethod(kClass, "count", "()I", [](JNIEnv*, const std::vector<jvalue>&) {
    return JniHelper::integer(7);
  });
  JniMethodInfo t;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kClass, "count", "()I"));
  // The method returns an int. Calling it as an object or boolean method yields null or 0, and
  // never the 7 read as another type.
  EXPECT_EQ(t.env->CallStaticObjectMethod(t.classID, t.methodID), nullptr);
  EXPECT_EQ(t.env->CallStaticBooleanMethod(t.classID, t.methodID), 0);
}

TEST_F(JniHelperTest, EachThreadCallsWithItsOwnEnvironment) {
  JniHelper::registerStaticMethod(kClass, "join", "(Ljava/lang/String;IZJ)Ljava/lang/String;",
                                  [](JNIEnv* env, const std::vector<jvalue>& a) {
                                    return JniHelper::object(JniHelper::newStringUTF(
                                        env, JniHelper::jstring2string(static_cast<jstring>(a[0].l))));
                                  });
  std::vector<std::thread> threads;
  std::vector<std::string> answers(4);
  // Holds int and not bool because vector<bool> packs its elements into shared words, and the
  // threads write neighbouring elements at the same time.
  std::vector<int> ownEnv(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([i, &answers, &ownEnv] {
      JniMethodInfo t;
      // An early return leaves an empty answer and a 0, so a failed lookup is reported by the
      // checks after the join.
      if (!JniHelper::getStaticMethodInfo(t, kClass, "join", "(Ljava/lang/String;IZJ)Ljava/lang/String;"))
        return;
      // getEnv() is called on the worker itself, so this compares the looked-up environment with
      // that thread's own.
      ownEnv[i] = t.env == kit::jni::getEnv();
      jstring arg = t.env->NewStringUTF(std::to_string(i).c_str());
      auto* r = static_cast<jstring>(t.env->CallStaticObjectMethod(
          t.classID, t.methodID, arg, 0, static_cast<jboolean>(0), static_cast<jlong>(0)));
      answers[i] = JniHelper::jstring2string(r);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(answers[i], std::to_string(i));
    EXPECT_TRUE(ownEnv[i]);
  }
}

}  // namespace

#pragma once
// The program's shared state that tests change, put back in one step: the language
// texts, the language's date functions and every layer's hosts and window openers. Fixtures call it on the way
// out (and in, where a test must start from the built-in texts).
#include <gtest/gtest.h>

#include "app/program_hosts.h"
#include "plantdb/lang_texts.h"

namespace tarnel {

inline void ResetSharedState() {
  ResetLangTexts();
  ResetLangDateFunctions();
  EmptyProgramHosts();
}

// Tests that start and end with the shared state as the program starts with it.
class TSharedStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  void TearDown() override { ResetSharedState(); }
};

}  // namespace tarnel

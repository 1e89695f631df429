#pragma once
// The program's shared state that tests change, put back in one step: the language
// texts, the language's date functions and the hosts. Fixtures call it on the way
// out (and in, where a test must start from the built-in texts).
#include <gtest/gtest.h>

#include "plantdb/lang_texts.h"
#include "platform/program_hosts.h"

namespace tarnel {

inline void ResetSharedState() {
  ResetLangTexts();
  ResetLangDateFunctions();
  ProgramHosts() = {};
}

// Tests that start and end with the shared state as the program starts with it.
class TSharedStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  void TearDown() override { ResetSharedState(); }
};

}  // namespace tarnel

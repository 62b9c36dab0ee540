// Work run on a thread of a chosen stack size.
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

namespace qn {
namespace {

TEST(RunWithStack, RunsOnAThreadWithTheStackAndCarriesItsException) {
  constexpr std::size_t stack = 32u << 20;
  std::thread::id ran_on;
  std::size_t got = 0;
  ASSERT_TRUE(run_with_stack(stack, [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &got);
    pthread_attr_destroy(&attributes);
  }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(got, stack);

  EXPECT_THROW((void)run_with_stack(stack, [] { throw std::runtime_error("deep"); }), std::runtime_error);

  // A stack no thread can have: nothing runs.
  bool ran = false;
  EXPECT_FALSE(run_with_stack(1, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qn

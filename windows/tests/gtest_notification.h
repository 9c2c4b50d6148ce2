// Force-included before GoogleTest in the Windows test build. GoogleTest
// 1.12 builds its Notification on std::mutex and std::condition_variable,
// which this compiler's win32 thread model does not have. Notification only
// serves GoogleTest's tests of its own threads, which nothing here runs, so a
// flag that the waiter polls stands in for it.
#ifndef TESSARY_WINDOWS_TESTS_GTEST_NOTIFICATION_H
#define TESSARY_WINDOWS_TESTS_GTEST_NOTIFICATION_H

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#endif

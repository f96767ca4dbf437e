#pragma once
// The run's clean-up actions: run in reverse order of registration, each at
// most once, on every way out of the run.

#include <functional>
#include <vector>

class Cleanup {
 public:
  Cleanup() = default;
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() { runAll(); }

  void add(std::function<void()> action) { actions_.push_back(std::move(action)); }

  void runAll() {
    while (!actions_.empty()) {
      std::function<void()> action = std::move(actions_.back());
      actions_.pop_back();
      action();
    }
  }

 private:
  std::vector<std::function<void()>> actions_;
};

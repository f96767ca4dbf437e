#pragma once
// Child processes. A child's program is looked up on the search path unless
// the name holds ":", "\" or "/", its streams that are not collected are the
// null device, and it inherits no handle but those handed to it. No child is
// ever terminated.
//
// Failures: exec: "name": executable file not found in %PATH% (or: cannot run
// executable found relative to current directory) when the lookup fails;
// "fork/exec PATH: <system message>" when the system refuses the start;
// "exit status N" for a non-zero exit code (hexadecimal from 65536 on).

#include <string>
#include <vector>

#include "platform/error.h"

// Runs the program, hidden, to its end and gives its whole standard output;
// standard error is drained and dropped.
Result<std::string> runAndCollect(const std::string& program,
                                  const std::vector<std::string>& args);

// Runs the program, hidden, to its end with null streams.
Status runToEnd(const std::string& program, const std::vector<std::string>& args);

// A started child. Owns the system's handle; closing it never stops the child.
class ChildProcess {
 public:
  explicit ChildProcess(void* handle) : handle_(handle) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Signalled once the child has ended; for waiting together with timers.
  // Valid as long as this object lives, also while wait() runs elsewhere.
  void* waitHandle() const { return handle_; }
  // Waits without time limit for the end: nothing for exit code 0, else
  // "exit status N". May run on another thread than the one that started
  // the child.
  Status wait();

 private:
  void* handle_;
};

// Console programs are handed the hidden-window setting so that no console
// flashes up. A windowed program must not be: Windows also applies that
// setting to its first show of its main window, which would stay hidden.
enum class ChildWindow { Hidden, OwnChoice };

struct StartRequest {
  std::string program;
  std::vector<std::string> args;
  std::string workingDirectory;          // empty: the wizard's own
  std::vector<std::string> environment;  // "NAME=value"; empty: the wizard's own
  ChildWindow window = ChildWindow::Hidden;
};

// Starts the child without waiting for it.
Result<ChildProcess> startProcess(const StartRequest& request);

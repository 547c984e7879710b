#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The one way this system runs another program: an argument vector, never a shell.
// The child runs with its own folder as current folder, in a process group of its own,
// with stdin on /dev/null and no descriptor of ours but its stdout and stderr pipes.
// There is no time limit: the call returns when the child has ended.
// The child is killed (SIGKILL) when the thread that called RunProcess ends, the process
// ending in any way included, so a service killed outright leaves no gbak holding the
// database. It is the calling thread's end that counts, not the process's: as the call
// waits for the child, its thread (the service's tick thread, which lives until its
// tick ends) outlives the child in every run but a killed one.

struct ProcessRequest {
  // An absolute or relative path, or a bare name looked up in PATH.
  std::string Program;
  // The arguments after the program name; each reaches the child as it stands.
  std::vector<std::string> Arguments;
  // Added to the inherited environment; a name already there takes the new value.
  // Credentials travel here, never in Arguments.
  std::vector<std::pair<std::string, std::string>> Environment;
  // Keep the child's stdout in ProcessResult::StdOut; otherwise it is read and dropped.
  bool CaptureStdOut = false;
  // When set, the child's stdout is a pipe for the caller instead: called once, on a
  // thread of its own started with the child, with the pipe's read end (blocking,
  // borrowed), while the calling thread drains stderr and reports progress as usual.
  // It should read to the end; once it returns the pipe is closed, so a child still
  // writing gets EPIPE (or SIGPIPE) rather than waiting forever. RunProcess returns after
  // both the child and the reader have ended. StdOut and StdOutTail stay empty.
  std::function<void(int fd)> ReadStdOut = nullptr;
  // Called on the calling thread every ProgressEveryMs while the child runs (a long
  // dump must not look hung); never after the child has ended.
  std::function<void()> Progress = nullptr;
  int ProgressEveryMs = 10000;
};

struct ProcessResult {
  // False when the program could not be started (missing, not executable, its folder
  // unusable); Error then says why and nothing else is set.
  bool Started = false;
  // The exit status when the child ended by itself, -1 otherwise.
  int ExitCode = -1;
  // The signal that ended the child, 0 when it ended by itself.
  int Signal = 0;
  // The last StdErrTailSize bytes the child wrote to stderr, and to stdout (kept whether
  // or not stdout is captured: some tools, gbak among them, say why they failed there).
  std::string StdErrTail;
  std::string StdOutTail;
  std::string StdOut;
  std::string Error;

  static constexpr std::size_t StdErrTailSize = 4096;

  // Started, ended by itself, exit status 0.
  bool Succeeded() const { return Started && Signal == 0 && ExitCode == 0; }
};

ProcessResult RunProcess(const ProcessRequest& request);

// Runs the program and waits for it to end; true when it started (the exit status is
// not looked at). janela is the window state of the desktop builds and has no effect here.
bool ExecAndWait(const std::string& programa, const std::vector<std::string>& argumentos, int janela = 0);

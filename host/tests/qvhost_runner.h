// Runs the built qvhost on a machine root as a person would, capturing its output and status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"

namespace qvhost::test {

struct RunResult {
  int status = -1;  // exit code; -1 when qvhost did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `QVHOST --root ROOT args...` started with its standard input closed; Wait waits for its end.
class QvhostProcess {
 public:
  QvhostProcess(const std::filesystem::path& qvhost, const std::filesystem::path& root,
                const std::vector<std::string>& args) {
    std::vector<std::string> argv = {qvhost.string(), "--root", root.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(OutFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(ErrFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> raw;
      for (auto& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
  }
  QvhostProcess(const QvhostProcess&) = delete;
  QvhostProcess& operator=(const QvhostProcess&) = delete;
  ~QvhostProcess() {
    if (pid_ > 0) Wait();
  }
  pid_t Pid() const { return pid_; }
  RunResult Wait() {
    RunResult result;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    pid_ = -1;
    result.out = ReadAll(OutFile());
    result.err = ReadAll(ErrFile());
    return result;
  }

 private:
  std::filesystem::path OutFile() const { return io_.Path() / "out"; }
  std::filesystem::path ErrFile() const { return io_.Path() / "err"; }
  qv::test::TempDir io_;
  pid_t pid_ = -1;
};

// Runs `QVHOST --root ROOT args...` with its standard input closed.
inline RunResult RunQvhost(const std::filesystem::path& qvhost, const std::filesystem::path& root,
                           const std::vector<std::string>& args) {
  return QvhostProcess(qvhost, root, args).Wait();
}

// Fixture for command-line tests: a fresh machine that the test reads directly while qvhost, run as a
// second process, works on the same root.
class CliTest : public qv::test::MachineTest {
 protected:
  RunResult Run(const std::vector<std::string>& args) { return RunQvhost(QvhostPath(), machine().Root(), args); }
  RunResult RunAt(const std::filesystem::path& root, const std::vector<std::string>& args) {
    return RunQvhost(QvhostPath(), root, args);
  }
};

// Fixture for command-line tests over the installed sample printer "QV Office MFP C4500": the
// machine is closed in this process while qvhost, run as a second process, works on its root.
class SamplePrinterCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    ASSERT_EQ(Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()})
                  .status,
              0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  RunResult Run(const std::vector<std::string>& args) { return RunQvhost(QvhostPath(), root_, args); }

  std::filesystem::path root_;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace qvhost::test

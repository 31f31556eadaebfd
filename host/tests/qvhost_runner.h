// Runs the built qvhost on a machine root as a person would, capturing its output and status.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Installing a printer is a qvhost run of seconds, and most command-line tests only need the sample
// printer installed. InstallPrinters runs a set of `printer add` commands once per build on a kept
// machine root beside qvhost and copies that root into the test's own, so every test still starts
// from a fresh root of its own. The kept root is made again whenever qvhost, the command or a file
// of a driver folder it names changed.
namespace kept_roots_detail {

// What the kept root was made from: the commands, and the size and time of qvhost and of every file
// in the driver folders they name.
inline std::string BuildStamp(const std::filesystem::path& qvhost, const std::vector<std::vector<std::string>>& adds) {
  std::string stamp;
  auto addFile = [&stamp](const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const auto time = std::filesystem::last_write_time(file, error).time_since_epoch().count();
    stamp += file.string() + '\t' + std::to_string(size) + '\t' + std::to_string(time) + '\n';
  };
  addFile(qvhost);
  for (const auto& add : adds) {
    for (std::size_t i = 0; i < add.size(); ++i) {
      stamp += add[i] + '\x1f';
      if (add[i] != "--driver" || i + 1 >= add.size()) continue;
      std::error_code error;
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(add[i + 1], error))
        if (entry.is_regular_file(error)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) addFile(file);
    }
    stamp += '\n';
  }
  return stamp;
}

inline std::string Hex(std::size_t value) {
  char text[2 * sizeof value + 1];
  std::snprintf(text, sizeof text, "%0*zx", static_cast<int>(2 * sizeof value), value);
  return text;
}

// Holds an exclusive lock on a file for its lifetime; other test processes wait for it.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace kept_roots_detail

// Runs `adds` (each the arguments of one qvhost command, e.g. {"printer", "add", NAME, "--driver",
// FOLDER}) as on a fresh root and leaves their result in `root`, which is emptied first; no machine
// may be open in this process. Answers the first failing run, else the last one.
inline RunResult InstallPrinters(const std::filesystem::path& qvhost, const std::filesystem::path& root,
                                 const std::vector<std::vector<std::string>>& adds) {
  namespace detail = kept_roots_detail;
  const std::filesystem::path keptDir = qvhost.parent_path() / "kept-roots";
  std::error_code error;
  std::filesystem::create_directories(keptDir, error);
  std::string commands;
  for (const auto& add : adds)
    for (const auto& arg : add) commands += arg + '\x1f';
  const std::string family = detail::Hex(std::hash<std::string>{}(commands));
  const std::string key = family + "-" + detail::Hex(std::hash<std::string>{}(detail::BuildStamp(qvhost, adds)));
  const std::filesystem::path kept = keptDir / key;
  RunResult last{0, "", ""};
  {
    detail::FileLock lock(keptDir / (family + ".lock"));
    if (!std::filesystem::exists(kept / "done", error)) {
      // Roots of earlier builds of the same commands are of no further use.
      for (const auto& entry : std::filesystem::directory_iterator(keptDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(family + "-", 0) == 0) std::filesystem::remove_all(entry.path(), error);
      }
      const std::filesystem::path making = keptDir / (key + ".making");
      std::filesystem::remove_all(making, error);
      // The machine as a test's own fixture makes it (the caller has closed its own).
      qv::Machine::Open(making / "machine");
      qv::Machine::Close();
      for (const auto& add : adds) {
        last = RunQvhost(qvhost, making / "machine", add);
        if (last.status != 0) {
          std::filesystem::remove_all(making, error);
          return last;
        }
      }
      std::filesystem::rename(making, kept, error);
      if (error) return RunResult{1, "", "cannot keep the installed root: " + error.message()};
      std::FILE* done = std::fopen((kept / "done").c_str(), "w");
      if (done) std::fclose(done);
    }
  }
  std::filesystem::remove_all(root, error);
  std::filesystem::copy(kept / "machine", root, std::filesystem::copy_options::recursive, error);
  if (error) return RunResult{1, "", "cannot copy the installed root: " + error.message()};
  return last;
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
    const RunResult added = InstallPrinters(
        QvhostPath(), root_, {{"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()}});
    ASSERT_EQ(added.status, 0) << added.err;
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

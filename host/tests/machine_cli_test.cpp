/*
 * Runs qvhost commands and checks the exit status, output and error text for machine knobs,
 * refused input, and roots that are missing, damaged, read-only or shared. Run works on the same
 * machine that machine() reads in the test, so a change made by a command can be checked in the
 * store, while RunAt takes a root the test names. The permission tests use RunWithoutWriteAccess,
 * which forks, gives up root's user id if it has it, and executes qvhost. They keep one order:
 * fill the root as its owner, create an OwnerPermissionsBack, change the permissions, then run the
 * child and skip if it reports 126.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "host/tests/qvhost_runner.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qvhost::test::Lines;
using MachineCliTest = qvhost::test::CliTest;

// No knob is set before `machine show`, so the lines expected here are defaults. That shows the
// command lists the values in force and not just the ones somebody stored.
TEST_F(MachineCliTest, InitCreatesTheRootAndShowListsEffectiveKnobs) {
  auto fresh = Root() / "other-machine";
  auto init = RunAt(fresh, {"machine", "init"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(fresh / "machine.db"));

  auto show = RunAt(fresh, {"machine", "show"});
  ASSERT_EQ(show.status, 0) << show.err;
  auto lines = Lines(show.out);
  for (const char* expected : {"clock=real", "user=User", "computer=QVPC", "admin=1", "forms.setform=allow", "acp=1252",
                               "winver=6.1.7601", "process.manifest=10", "locale=1033", "locale.LOCALE_IPAPERSIZE=1"}) {
    // Whole lines are compared, so "admin=1" is not satisfied by "admin=10". The position of a
    // line and any further knobs are left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

TEST_F(MachineCliTest, SetChangesKnobsSeenByOtherProcesses) {
  // One command carries eight pairs, and the value of script.dialog holds ':', '#', ';' and '|',
  // which must arrive unchanged as a single value.
  auto set =
      Run({"machine", "set", "user=alice", "acp=932", "clock=2024-02-29T12:00:00.000", "locale.LOCALE_IPAPERSIZE=9",
           "admin=0", "process.manifest=none", "display.dpi=120", "script.dialog=click:#1001;ok|cancel"});
  ASSERT_EQ(set.status, 0) << set.err;
  // The values are read back through machine() in the test, so they must have reached the stored
  // machine and not just the memory of the qvhost run that set them.
  EXPECT_EQ(machine().Knob(qv::knob::kUser), "alice");
  EXPECT_EQ(machine().Knob(qv::knob::kAnsiCodePage), "932");
  EXPECT_EQ(machine().Knob(qv::knob::kAdministrator), "0");
  EXPECT_EQ(machine().Knob("display.dpi"), "120");
  EXPECT_EQ(machine().Knob("script.dialog"), "click:#1001;ok|cancel");
  EXPECT_EQ(machine().Knob(qv::knob::kHostManifest), "none");
  auto lines = Lines(Run({"machine", "show"}).out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "clock=2024-02-29T12:00:00.000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "locale.LOCALE_IPAPERSIZE=9"), lines.end());

  // An empty value restores the default.
  ASSERT_EQ(Run({"machine", "set", "user="}).status, 0);
  // A restored default is the absence of a stored value, not a stored "User". Knob() therefore
  // answers with no value here, although `machine show` lists user=User on a machine where nothing
  // was set.
  EXPECT_FALSE(machine().Knob(qv::knob::kUser).has_value());
}

TEST_F(MachineCliTest, SetTakesEnvironmentVariablesAsTheReadmeSays) {
  // Environment names ignore case: the knob set as env.qvExtra is read below as env.QVEXTRA, and
  // clearing env.tmp removes what was set as env.TMP.
  auto set = Run({"machine", "set", "env.TMP=D:\\Scratch", "env.qvExtra=on"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(machine().Knob("env.TMP"), "D:\\Scratch");
  EXPECT_EQ(machine().Knob("env.QVEXTRA"), "on");
  ASSERT_EQ(Run({"machine", "set", "env.tmp="}).status, 0);
  EXPECT_FALSE(machine().Knob("env.TMP").has_value());
  // The three refusals are an empty name, a tab inside a name and a line break inside a value.
  for (const char* bad : {"env.=x", "env.A\tB=x", "env.A=x\ny"}) {
    auto r = Run({"machine", "set", bad});
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.err.find("bad "), std::string::npos) << r.err;
  }
  // A knob set before the refused commands keeps its value.
  EXPECT_EQ(machine().Knob("env.QVEXTRA"), "on");
}

// A command line qvhost cannot read ends with status 2, as its own refusals of bad input do, with the
// parser's text; asking for help is no error.
TEST_F(MachineCliTest, ACommandLineThatCannotBeReadEndsWithStatusTwo) {
  // Each message is a part of the expected error text, so the parser may print more around it. The
  // test adds no printer named Office: the last two cases expect a complaint about the option's
  // value, whether or not such a printer exists.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"bogus"}, "The following argument was not expected: bogus"},
      {{"machine", "bogus"}, "The following argument was not expected: bogus"},
      {{"machine"}, "A subcommand is required"},
      {{"printer", "add", "Office", "--driver", "somewhere", "--core", "xps"}, "xps not in {unidrv,ps}"},
      {{"settings", "show", "Office", "--kind", "x"}, "Could not convert: --kind = x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto run = Run(c.args);
    // The status must be exactly 2 here, where other tests in this file accept any status but 0
    // for a refusal.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  const auto help = Run({"machine", "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  // Help that was asked for goes to standard output, while the refusals above are looked for in
  // the error text.
  EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
}

TEST_F(MachineCliTest, RejectsUnknownKnobsAndMalformedValuesWithoutChangingAnything) {
  // The stored "bob" is the witness for the whole test: two cases below put a valid user=carol in
  // front of a bad pair, and the check at the end would find "carol" if pairs were stored as they
  // were read.
  machine().SetKnob(qv::knob::kUser, "bob");
  // Each case holds only the KEY=VALUE arguments; the loop puts "machine set" before them. The
  // values fail for different reasons: month 13 does not exist, "6.1" lacks the third part that
  // 6.1.7601 has, and the computer name is 18 characters long.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"user=carol", "colour=blue"}, "unknown knob \"colour\""},
      {{"user=carol", "admin=yes"}, "bad value \"yes\" for admin"},
      {{"clock=2024-13-01T00:00:00.000"}, "bad value"},
      {{"winver=6.1"}, "bad value"},
      {{"process.manifest=7"}, "bad value"},
      {{"computer=MUCH-TOO-LONG-NAME"}, "bad value"},
      {{"user=a\\b"}, "bad value"},
      {{"script.messagebox=IDMAYBE"}, "bad value"},
      {{"script.dialog=click"}, "bad value"},
      {{"display.dpi=12"}, "bad value"},
      {{"fonts.installed=Arial|Arial|Arial|bitmap"}, "bad value"},
      {{"user"}, "expected KEY=VALUE"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"machine", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = Run(args);
    EXPECT_NE(result.status, 0) << c.args[0];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  // All pairs of a command are checked before the first is stored. For "user=carol admin=yes" that
  // means the bad second pair also stops the good first one, so the user is still bob and admin
  // was never stored.
  EXPECT_EQ(machine().Knob(qv::knob::kUser), "bob");
  EXPECT_FALSE(machine().Knob(qv::knob::kAdministrator).has_value());
}

}  // namespace

namespace {

// A root named with --root must hold a machine: a mistyped one is refused, not made a new machine.
// Only `machine init` makes one there.
TEST_F(MachineCliTest, ANamedRootWithoutAMachineIsRefusedUntilInit) {
  // Neither "typo" nor the folder below it exists, so the later init has to make both levels.
  const auto fresh = Root() / "typo" / "machine";
  // The list mixes reading and writing commands. `dxd tree` is given a file of its own to read,
  // yet a root without a machine stops it as well.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"printer", "list"}, std::vector<std::string>{"machine", "show"},
        std::vector<std::string>{"jobs", "list"}, std::vector<std::string>{"machine", "set", "user=bob"},
        std::vector<std::string>{"dxd", "tree", (SamplesDir() / "qvsample.dxd").string()}}) {
    const auto refused = RunAt(fresh, args);
    EXPECT_NE(refused.status, 0) << args[0] << " " << args[1];
    // The whole error text is compared, including the command that would make the machine, so the
    // root's path has to appear in it twice.
    EXPECT_EQ(refused.err, "error: no machine at " + fresh.string() + " (make one with: qvhost --root " +
                               fresh.string() + " machine init)\n");
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    // Checked after each command, because a refused command that left the folder behind could
    // change what the next one finds.
    EXPECT_FALSE(std::filesystem::exists(fresh)) << args[0];
  }
  const auto init = RunAt(fresh, {"machine", "init"});
  ASSERT_EQ(init.status, 0) << init.err;
  // On success init prints the path of the root and nothing else.
  EXPECT_EQ(init.out, fresh.string() + "\n");
  const auto list = RunAt(fresh, {"printer", "list"});
  EXPECT_EQ(list.status, 0) << list.err;
  // A new machine has no printers, and the list is then its header line alone.
  EXPECT_EQ(list.out, "NAME\tDRIVER\tPORT\tATTRIBUTES\n");
}

TEST_F(MachineCliTest, UnusableRootsAreAClearErrorAndLeftAlone) {
  auto fileRoot = Root() / "plain-file";
  // The stream is a temporary, so it is closed and its text written out at the end of this
  // statement, before qvhost looks at the file.
  std::ofstream(fileRoot) << "not a folder";
  auto damaged = Root() / "damaged";
  std::filesystem::create_directories(damaged);
  const std::string garbage(4096, 'G');
  std::ofstream(damaged / "machine.db", std::ios::binary) << garbage;

  // Two kinds of unusable root: a path that is a file and not a folder, and a folder whose
  // machine.db holds 4096 letters G in place of a database.
  for (const auto& root : {fileRoot, damaged}) {
    auto result = RunAt(root, {"machine", "show"});
    EXPECT_NE(result.status, 0) << root;
    // rfind with position 0 can match only at the start, so this asks that the error text begin
    // with "error: ".
    EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  // The contents are compared in full, so opening a bad root may neither empty the file nor put a
  // new machine in its place.
  EXPECT_EQ(qvhost::test::ReadAll(fileRoot), "not a folder");
  EXPECT_EQ(qvhost::test::ReadAll(damaged / "machine.db"), garbage);
}

// Runs qvhost on `root` as a process that cannot write there. Permissions are the test: as root,
// which they do not bind, the process runs as the unprivileged "nobody" (65534) instead.
// `shared` roots are writable by everyone: the child then does not check that it cannot write.
// Status 126: this process may not change user, and the caller skips.
qvhost::test::RunResult RunWithoutWriteAccess(const std::filesystem::path& qvhost, const std::filesystem::path& root,
                                              const std::vector<std::string>& args, bool shared = false) {
  // The folder for the child's output is removed when this object goes out of scope, so both files
  // must be read before the function returns.
  qv::test::TempDir io;
  std::filesystem::permissions(io.Path(), std::filesystem::perms::all);
  auto outFile = io.Path() / "out", errFile = io.Path() / "err";
  std::vector<std::string> argv = {qvhost.string(), "--root", root.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Everything the child uses is made before fork(): it only calls async-signal-safe functions.
  const std::string rootText = root.string(), dbText = (root / "machine.db").string();
  const std::string outText = outFile.string(), errText = errFile.string();
  // These pointers lead into the strings of argv, so argv must not be changed between here and
  // execv. The null pointer pushed last marks the end of the list for execv.
  std::vector<char*> raw;
  for (auto& arg : argv) raw.push_back(arg.data());
  raw.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // The output files are opened before the user changes, so they belong to the user running the
    // test, who can read them despite mode 0600. The child goes on writing through the descriptors
    // it already holds.
    int out = open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit ends the child without running the exit handlers or flushing the streams it inherited
    // from the test process. Status 127 stands for a failed setup here and a failed execv below.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Groups go first and the user last: after setuid the process is no longer root and could not
    // give up its groups any more. When the test does not run as root this step is skipped, and
    // the child keeps the test's own user.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    // The check the test rests on: this process cannot write the root.
    if (!shared && (access(rootText.c_str(), W_OK) == 0 || access(dbText.c_str(), W_OK) == 0)) _exit(125);
    // Reached only if the root and machine.db are not writable or the root is shared. Otherwise
    // the child has ended with 125, which is neither success nor the skip status, so callers
    // report a failure. execv returns only when it fails.
    execv(raw[0], raw.data());
    _exit(127);
  }
  qvhost::test::RunResult result;
  int status = 0;
  // A status is taken only from a child that exited by itself. If fork fails or a signal ends the
  // child, result.status keeps the value it was constructed with.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = qvhost::test::ReadAll(outFile);
  result.err = qvhost::test::ReadAll(errFile);
  return result;
}

// The folders' permissions must let the owner read and search them, because a folder is changed
// before the walk goes down into it.
void SetTreePermissions(const std::filesystem::path& root, std::filesystem::perms folders,
                        std::filesystem::perms files) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    std::filesystem::permissions(entry.path(), entry.is_directory() ? folders : files);
  // The iterator yields what lies below the root but not the root itself, so the root needs a call
  // of its own.
  std::filesystem::permissions(root, folders);
}

// Maps each regular file's full path to its contents, so comparing two snapshots of one root shows
// files added, removed or changed. Folders and permissions are not part of it.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[entry.path().string()] = qvhost::test::ReadAll(entry.path());
  return files;
}

// Puts the permissions of a root back to its owner's when a test ends, however it ends, so that
// the fixture can remove it.
class OwnerPermissionsBack {
 public:
  // Create it once the root exists and before its permissions are tightened. As a local of the
  // test body it also acts when an ASSERT or a skip returns early, before the fixture cleans up.
  explicit OwnerPermissionsBack(std::filesystem::path root) : root_(std::move(root)) {}
  ~OwnerPermissionsBack() {
    std::error_code ec;
    // An exception that left a destructor would end the whole test program, so a failure to
    // restore is recorded as a test failure instead. The exists() call uses an error code and so
    // does not throw for a file system error.
    try {
      if (std::filesystem::exists(root_, ec))
        SetTreePermissions(root_, std::filesystem::perms::owner_all,
                           std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } catch (const std::filesystem::filesystem_error& e) {
      ADD_FAILURE() << "permissions not restored: " << e.what();
    }
  }

 private:
  std::filesystem::path root_;
};

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on. Use it before checking the status, or 126
// is reported as a failure.
#define SKIP_IF_USER_CANNOT_CHANGE(result) \
  if ((result).status == 126) GTEST_SKIP() << "this process may not run another user's process"

// The parent gets 0755 so that another user can pass through it to the root. Below that, folders
// become 0555 and files 0444: the execute bit on folders is what allows entering them.
void MakeReadableByAll(const std::filesystem::path& parent, const std::filesystem::path& root) {
  using std::filesystem::perms;
  std::filesystem::permissions(
      parent, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  const perms readable = perms::owner_read | perms::group_read | perms::others_read;
  SetTreePermissions(root, readable | perms::owner_exec | perms::group_exec | perms::others_exec, readable);
}

TEST_F(MachineCliTest, ARootThatCannotBeWrittenAnswersReadsAndRefusesWrites) {
  using std::filesystem::perms;
  const auto root = Root() / "readonly";
  // Everything the later reads rely on is made here while the owner can still write. `forms list`
  // is run as well, but no jobs command, which is why the jobs list below is expected to be empty.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"machine", "init"}, std::vector<std::string>{"machine", "set", "user=alice"},
        std::vector<std::string>{"reg", "set", "HKCU\\Software\\Kept", "Name", "value"},
        std::vector<std::string>{"forms", "list"}}) {
    auto r = RunAt(root, args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const auto driver = (SamplesBuildDir() / "driver").string();
  ASSERT_EQ(RunAt(root, {"printer", "add", "Kept", "--driver", driver}).status, 0);
  // Readable and searchable by everyone, writable by no one.
  OwnerPermissionsBack restore(root);
  MakeReadableByAll(Root(), root);
  // Taken before the first run without write access, so the comparison near the end covers
  // everything those runs do.
  const auto before = FilesOf(root);

  const auto show = RunWithoutWriteAccess(QvhostPath(), root, {"machine", "show"});
  SKIP_IF_USER_CANNOT_CHANGE(show);
  ASSERT_EQ(show.status, 0) << show.err;
  const auto lines = Lines(show.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "user=alice"), lines.end()) << show.out;
  // HKCU belongs to the machine in the root and not to the system account of the process, so a
  // child running as another user still finds the owner's value.
  const auto query = RunWithoutWriteAccess(QvhostPath(), root, {"reg", "query", "HKCU\\Software\\Kept", "Name"});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "Name\tREG_SZ\tvalue\n");
  // One header line and 118 forms.
  EXPECT_EQ(Lines(RunWithoutWriteAccess(QvhostPath(), root, {"forms", "list"}).out).size(), 1u + 118u);

  const auto set = RunWithoutWriteAccess(QvhostPath(), root, {"reg", "set", "HKCU\\Software\\Kept", "Name", "new"});
  EXPECT_NE(set.status, 0);
  // The refused writes differ in wording: registry and printer commands must say "access denied
  // (5)", a form "access denied", and a knob "read-only".
  EXPECT_NE(set.err.find("access denied (5)"), std::string::npos) << set.err;
  const auto form = RunWithoutWriteAccess(QvhostPath(), root, {"forms", "add", "New", "1000", "1000"});
  EXPECT_NE(form.status, 0);
  EXPECT_NE(form.err.find("access denied"), std::string::npos) << form.err;
  const auto knob = RunWithoutWriteAccess(QvhostPath(), root, {"machine", "set", "user=bob"});
  EXPECT_NE(knob.status, 0);
  EXPECT_NE(knob.err.find("read-only"), std::string::npos) << knob.err;
  // Printers: listed; neither added (no driver file copied) nor removed.
  const auto printers = RunWithoutWriteAccess(QvhostPath(), root, {"printer", "list"});
  EXPECT_EQ(printers.status, 0) << printers.err;
  EXPECT_EQ(Lines(printers.out).at(1).rfind("Kept\t", 0), 0u) << printers.out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"printer", "add", "New", "--driver", driver},
                                               std::vector<std::string>{"printer", "remove", "Kept"}}) {
    const auto refused = RunWithoutWriteAccess(QvhostPath(), root, args);
    EXPECT_NE(refused.status, 0) << args[1];
    EXPECT_NE(refused.err.find("access denied (5)"), std::string::npos) << refused.err;
  }
  // Jobs were never set up on this machine: there are none.
  const auto jobs = RunWithoutWriteAccess(QvhostPath(), root, {"jobs", "list"});
  EXPECT_EQ(jobs.status, 0) << jobs.err;
  EXPECT_EQ(Lines(jobs.out).size(), 1u) << jobs.out;

  // Covers every file of the root, so a refused `printer add` may not leave even part of a driver
  // behind.
  EXPECT_EQ(FilesOf(root), before);
  // The owner's own run comes next, so write access is given back now; the guard does the same
  // once more at the end. The value must still be "value" and not the refused "new".
  SetTreePermissions(root, perms::owner_all, perms::owner_read | perms::owner_write);
  EXPECT_EQ(RunAt(root, {"reg", "query", "HKCU\\Software\\Kept", "Name"}).out, "Name\tREG_SZ\tvalue\n");
}

// A root whose write-ahead log and index are gone (as roots made by older versions, which removed
// them on close) is still read by a process that may not make them; with only one of them gone
// the answer says what to do.
TEST_F(MachineCliTest, AReadOnlyRootWithoutItsLogIsReadOrNamesTheFix) {
  const auto root = Root() / "old";
  ASSERT_EQ(RunAt(root, {"machine", "init"}).status, 0);
  ASSERT_EQ(RunAt(root, {"machine", "set", "user=alice"}).status, 0);
  OwnerPermissionsBack restore(root);
  // The user "alice" can survive this only if the runs before it left their writes in machine.db
  // itself. The files are removed while the folder is still writable, since removing a file needs
  // write access to its folder.
  std::filesystem::remove(root / "machine.db-wal");
  std::filesystem::remove(root / "machine.db-shm");
  MakeReadableByAll(Root(), root);

  const auto show = RunWithoutWriteAccess(QvhostPath(), root, {"machine", "show"});
  SKIP_IF_USER_CANNOT_CHANGE(show);
  ASSERT_EQ(show.status, 0) << show.err;
  const auto lines = Lines(show.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "user=alice"), lines.end()) << show.out;
  // Parts never used on this root read as empty.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"printer", "list"}, std::vector<std::string>{"jobs", "list"},
        std::vector<std::string>{"reg", "query", "HKCU\\Software\\None"}}) {
    const auto r = RunWithoutWriteAccess(QvhostPath(), root, args);
    // A key that was never made is an ordinary failure for `reg query`, so the status is not 0,
    // but the message must not call the machine damaged. The two lists succeed with their header
    // line alone.
    if (args[0] == "reg") {
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
      EXPECT_EQ(Lines(r.out).size(), 1u) << args[0] << ": only the header line\n" << r.out;
    }
  }
  // Reading must not have made a new log.
  EXPECT_FALSE(std::filesystem::exists(root / "machine.db-wal"));

  // Only the index there: not readable safely.
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  { std::ofstream(root / "machine.db-shm"); }
  // The file just made has default permissions and the folder was opened for its owner, so both
  // must be set to read-only again before the next run.
  MakeReadableByAll(Root(), root);
  const auto half = RunWithoutWriteAccess(QvhostPath(), root, {"machine", "show"});
  EXPECT_NE(half.status, 0);
  EXPECT_NE(half.err.find("open it once as its owner"), std::string::npos) << half.err;
}

// A root shared by several users (folder and machine.db writable by all): the log and index one
// user's process made do not stop another user's writes.
TEST_F(MachineCliTest, ASharedRootTakesWritesFromEveryUser) {
  using std::filesystem::perms;
  const auto root = Root() / "shared";
  ASSERT_EQ(RunAt(root, {"machine", "init"}).status, 0);
  ASSERT_EQ(RunAt(root, {"reg", "set", "HKCU\\Software\\Shared", "First", "one"}).status, 0);
  OwnerPermissionsBack restore(root);
  std::filesystem::permissions(Root(), perms::all);
  // Other users need write access to the folder as well as to machine.db, because the log and
  // index are files made next to it.
  std::filesystem::permissions(root, perms::all);
  std::filesystem::permissions(root / "machine.db", perms::owner_read | perms::owner_write | perms::group_read |
                                                        perms::group_write | perms::others_read | perms::others_write);
  // The owner opens it again: its log and index follow machine.db.
  ASSERT_EQ(RunAt(root, {"reg", "query", "HKCU\\Software\\Shared", "First"}).status, 0);

  // The last argument marks the root as shared. Without it the child would end with 125, since
  // here it can write the root.
  const auto set =
      RunWithoutWriteAccess(QvhostPath(), root, {"reg", "set", "HKCU\\Software\\Shared", "Second", "two"}, true);
  SKIP_IF_USER_CANNOT_CHANGE(set);
  EXPECT_EQ(set.status, 0) << set.err;
  // The owner reads back what the other process wrote, which shows that the write reached the
  // common store.
  EXPECT_EQ(RunAt(root, {"reg", "query", "HKCU\\Software\\Shared", "Second"}).out, "Second\tREG_SZ\ttwo\n");
}

}  // namespace

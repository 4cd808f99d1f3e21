// RunProgram on POSIX: posix_spawn (posix_spawnp for a bare name) and waitpid.
#include "platform/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/interrupt.h"
#include "platform/os_internal.h"
#include "platform/text.h"

extern char** environ;

namespace arkwell {

TRunResult RunProgram(const AWString& Program, const std::vector<AWString>& Arguments, const AWString& WorkDir) {
  TRunResult R;
  std::vector<std::string> Words{Utf16ToUtf8(Program)};
  for (const AWString& A : Arguments) Words.push_back(Utf16ToUtf8(A));
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  const std::string Dir = Utf16ToUtf8(WorkDir);
  if (!Dir.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Dir.c_str());
  pid_t Pid = 0;
  const bool Bare = Words[0].find('/') == std::string::npos;
  const int E = Bare ? posix_spawnp(&Pid, Words[0].c_str(), &Actions, nullptr, Argv.data(), environ)
                     : posix_spawn(&Pid, Words[0].c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (E != 0) {
    R.Error = detail::SystemErrorText(E);
    return R;
  }
  int Status = 0;
  // An interrupt meant for this process reaches the program too: a terminal's Ctrl+C already
  // went to the whole group, a SIGTERM sent to this process alone is passed on once.
  bool Passed = false;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    if (InterruptReceived() && !Passed) {
      kill(Pid, SIGTERM);
      Passed = true;
    }
  }
  R.Started = true;
  R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : WIFSIGNALED(Status) ? 128 + WTERMSIG(Status) : 1;
  return R;
}

bool MakeExecutable(const AWString& File) {
  const std::string Name = Utf16ToUtf8(File);
  struct stat S;
  if (stat(Name.c_str(), &S) != 0) return false;
  return (S.st_mode & S_IXUSR) != 0 || chmod(Name.c_str(), (S.st_mode & 07777) | S_IXUSR) == 0;
}

}  // namespace arkwell

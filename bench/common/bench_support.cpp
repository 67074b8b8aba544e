#include "bench/common/bench_support.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace pelmaris::bench {

namespace fs = std::filesystem;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

ScratchFolder::ScratchFolder(std::string_view name) {
  std::string pattern = (fs::temp_directory_path() / ("pelmaris_" + std::string(name) + "_XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder like " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  fs::remove_all(path_, error);  // a leftover in the temp folder is harmless
}

DuckDbBenchArgs ParseDuckDbBenchArgs(int argc, char** argv, std::size_t default_count,
                                     std::filesystem::path default_duckdb_folder) {
  DuckDbBenchArgs args{default_count, std::move(default_duckdb_folder)};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--duckdb") == 0 && i + 1 < argc) {
      args.duckdb_folder = argv[++i];
    } else {
      args.count = std::strtoull(argv[i], nullptr, 10);
    }
  }
  return args;
}

double DuckDbMilliseconds(const fs::path& folder, const std::string& script, const fs::path& data_file,
                          const std::string& query) {
  const fs::path script_path = folder / script;
  if (!fs::exists(script_path) || !fs::exists(folder / "node_modules" / "@duckdb" / "node-api")) return -1;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string node = "node", script_text = script_path.string(), data_text = data_file.string(), query_text = query;
  char* argv[] = {node.data(), script_text.data(), data_text.data(), query.empty() ? nullptr : query_text.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::printf("  duckdb says: %s", output.c_str());
  return std::atof(output.c_str());
}

void PrintAgainstDuckDb(const char* indent, const char* what, const char* ours, double ours_ms, double duck_ms,
                        const char* bench) {
  if (duck_ms > 0) {
    std::printf("%sDuckDB%s: %.2f ms; %s / DuckDB = %.2f (target < 1)\n", indent, what, duck_ms, ours, ours_ms / duck_ms);
  } else {
    std::printf("%sDuckDB not available (build the target %s_duckdb, which installs @duckdb/node-api)\n", indent, bench);
  }
}

double DuckDbQueryMilliseconds(const fs::path& folder, const fs::path& csv, const std::string& query) {
  return DuckDbMilliseconds(folder, "duckdb_query.mjs", csv, query);
}

}  // namespace pelmaris::bench

// The cube script's hot loop: every row writes 10 fields through a WriteField Sub that
// doubles quotation marks with Replace and makes three Write calls on a UTF-16 TextStream.
// Prints rows/s of the engine and of python3 running the same loop, and their ratio.
//
//   script_bench [rows]        (default 1,000,000)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/bench_support.h"
#include "platform/script/host.h"

namespace {

namespace fs = std::filesystem;

std::string ScriptText(const fs::path& output, long rows) {
  return "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
         "Set oData = fso.CreateTextFile(\"" + output.string() + "\", True, True)\r\n"
         "Dim vals(9)\r\n"
         "For f = 0 To 9 : vals(f) = \"value \" & f & \" with \"\"quote\"\"\" : Next\r\n"
         "For r = 1 To " + std::to_string(rows) + "\r\n"
         "  For f = 0 To 9\r\n"
         "    WriteField vals(f), oData\r\n"
         "  Next\r\n"
         "  oData.WriteLine \"\"\r\n"
         "Next\r\n"
         "oData.Close\r\n"
         "Sub WriteField(data,obj)\r\n"
         "\tobj.Write \"\"\"\"\r\n"
         "\tobj.Write Replace(data,\"\"\"\",\"\"\"\"\"\")\r\n"
         "\tobj.Write \"\"\";\"\r\n"
         "End Sub\r\n";
}

std::string PythonText(const fs::path& output, long rows) {
  return "def write_field(data, obj):\n"
         "    obj.write('\"')\n"
         "    obj.write(data.replace('\"', '\"\"'))\n"
         "    obj.write('\";')\n"
         "vals = ['value %d with \"quote\"' % f for f in range(10)]\n"
         "with open(r'" + output.string() + "', 'w', encoding='utf-16-le', newline='') as o:\n"
         "    o.write('\\ufeff')\n"
         "    for r in range(" + std::to_string(rows) + "):\n"
         "        for f in range(10):\n"
         "            write_field(vals[f], o)\n"
         "        o.write('\\r\\n')\n";
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const pelmaris::bench::ScratchFolder scratch("script_bench");
  const fs::path& folder = scratch.Path();
  const std::u16string script = CString(ScriptText(folder / "engine.txt", rows)).Str();
  std::ofstream(folder / "loop.py") << PythonText(folder / "python.txt", rows);
  const std::string command = "python3 '" + (folder / "loop.py").string() + "'";

  long rss_before = PeakRssKb();
  int exit_code = 0;
  int python_status = 0;
  std::string errors;
  // Each side's best of three, in turns: on a shared machine the load shifts within seconds.
  // Each run writes a new file, as the first did: truncating the last run's output would time
  // the file system putting away hundreds of megabytes, not the loop.
  const auto [engine_ms, python_ms] = pelmaris::bench::BestOfInTurns(
      3,
      [&] {
        pelmaris::script::StringHost host;
        pelmaris::script::RunOptions options;
        options.script_path = u"bench.vbs";
        exit_code = pelmaris::script::RunScript(script, host, options).exit_code;
        if (exit_code != 0) errors = host.err.ToUtf8();
      },
      [&] { python_status = std::system(command.c_str()); },
      [&](int side) { fs::remove(folder / (side == 0 ? "engine.txt" : "python.txt")); });
  if (exit_code != 0) {
    std::fprintf(stderr, "script failed: %s\n", errors.c_str());
    return 1;
  }

  bool same = fs::file_size(folder / "engine.txt") == fs::file_size(folder / "python.txt");
  std::printf("rows                 %ld\n", rows);
  std::printf("engine rows/s        %.0f  (best of 3: %.2f s)\n", rows / (engine_ms / 1000), engine_ms / 1000);
  if (python_status == 0) {
    std::printf("python3 rows/s       %.0f  (best of 3: %.2f s)\n", rows / (python_ms / 1000), python_ms / 1000);
    std::printf("engine / python3     %.2f  (target >= 2)\n", python_ms / engine_ms);
  } else {
    std::printf("python3              not available\n");
  }
  std::printf("same output size     %s\n", same ? "yes" : "no");
  std::printf("peak RSS growth      %ld KiB\n", PeakRssKb() - rss_before);
  return 0;
}

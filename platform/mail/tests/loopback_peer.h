#pragma once
// Starts a loopback test peer (Debian's python3 with a fixture script) and waits until it
// prints "READY <port>". Stopped by its own pid when the object goes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/process.h"

namespace pelmaris::testing_peers {

class LoopbackPeer {
 public:
  // Returns false when the peer did not come up.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& out_file) {
    core::ProcessOptions options;
    for (const auto& arg : argv) options.argv.emplace_back(arg);
    options.stdout_file = CString(out_file.string());
    options.stderr_file = CString(out_file.string() + ".err");
    if (!process_.Start(options)) return false;
    for (int i = 0; i < 600; ++i) {
      std::ifstream in(out_file);
      std::string word;
      if (in >> word >> port_ && word == "READY") return true;
      if (!process_.IsRunning()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  int Port() const { return port_; }
  ~LoopbackPeer() {
    if (process_.IsStarted()) {
      process_.Terminate();
      process_.Wait();
    }
  }

 private:
  core::Process process_;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 made by openssl in folder (cert.pem, key.pem).
inline bool MakeSelfSignedCertificate(const std::filesystem::path& folder) {
  core::ProcessOptions options;
  options.argv = {u"openssl", u"req", u"-x509", u"-newkey", u"rsa:2048", u"-nodes", u"-keyout",
                  CString((folder / "key.pem").string()), u"-out", CString((folder / "cert.pem").string()),
                  u"-days", u"2", u"-subj", u"/CN=127.0.0.1", u"-addext", u"subjectAltName=IP:127.0.0.1,DNS:localhost"};
  options.stdout_file = CString((folder / "openssl.log").string());
  options.stderr_to_stdout = true;
  core::Process process;
  return process.Start(options) && process.Wait() == 0;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pelmaris::testing_peers

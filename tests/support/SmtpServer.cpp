#include "support/SmtpServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::string ScriptPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "SmtpServer.py").string();
}

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("falhou: " + command);
}

}  // namespace

SmtpServer& SmtpServer::Shared() {
  static SmtpServer server;
  return server;
}

void SmtpServer::MakeCertificates() const {
  const std::string d = FFolder.Path();
  Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "ca.key -out " + d +
      "ca.pem -days 2 -subj '/CN=Tirsel Test CA' -addext 'basicConstraints=critical,CA:TRUE'"
      " -addext 'keyUsage=critical,keyCertSign,cRLSign'");
  Run("openssl req -newkey rsa:2048 -nodes -keyout " + d + "server.key -out " + d +
      "server.csr -subj '/CN=127.0.0.1'");
  std::ofstream(d + "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                     "basicConstraints=CA:FALSE\n"
                                     "keyUsage=digitalSignature,keyEncipherment\n"
                                     "extendedKeyUsage=serverAuth\n";
  Run("openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d + "ca.key -CAcreateserial -out " +
      d + "server.pem -days 2 -extfile " + d + "server.ext");
}

SmtpServer::SmtpServer() {
  MakeCertificates();
  const std::string spool = FFolder.Path() + "spool";
  std::filesystem::create_directory(spool);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  const std::string script = ScriptPath(), cert = FFolder.Path() + "server.pem", key = FFolder.Path() + "server.key";
  const std::string user = User(), password = Password();
  FPid = fork();
  if (FPid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl("/usr/bin/python3", "python3", script.c_str(), spool.c_str(), cert.c_str(), key.c_str(), user.c_str(),
          password.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  FStdin = in[1];
  fcntl(FStdin, F_SETFD, FD_CLOEXEC);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (std::sscanf(line.c_str(), "READY %d %d %d", &FPorts[0], &FPorts[1], &FPorts[2]) != 3)
    throw std::runtime_error("servidor SMTP de teste não iniciou: " + line);
}

SmtpServer::~SmtpServer() {
  // Closing its input ends the server; a kill makes sure.
  if (FStdin >= 0) close(FStdin);
  if (FPid > 0) {
    for (int i = 0; i < 50 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(FPid, 0) == 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
}

std::string SmtpServer::Field(const std::string& messageFolder, const std::string& name) {
  return ReadFileText(messageFolder + "/" + name + ".txt");
}

std::string SmtpServer::WaitForSubject(const std::string& subject, int timeoutSeconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  do {
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path() + "spool")) {
      const std::string folder = entry.path().string();
      if (folder.ends_with(".part")) continue;
      if (Field(folder, "subject") == subject) return folder;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

std::vector<std::string> SmtpServer::Received(const std::string& subject) const {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path() + "spool")) {
    const std::string folder = entry.path().string();
    if (!folder.ends_with(".part") && Field(folder, "subject") == subject) result.push_back(folder);
  }
  return result;
}

bool SameFileBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (true) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (fa.gcount() == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
}

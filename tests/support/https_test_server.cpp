#include "support/https_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "support/child_process.h"

namespace zw::test {

namespace {

const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

bool Openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  const ProgramOutput out = RunProgram(args, kEnv);
  return out.status == 0;
}

bool ServerCertificate(const TempTree& dir, const std::string& name, const std::string& altNames) {
  dir.Write(name + ".ext", "subjectAltName=" + altNames + "\nbasicConstraints=CA:FALSE\n");
  return Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                  "-keyout", dir.Path(name + ".key"), "-out", dir.Path(name + ".csr"), "-subj",
                  "/CN=" + name}) &&
         Openssl({"x509", "-req", "-in", dir.Path(name + ".csr"), "-CA", dir.Path("ca.pem"),
                  "-CAkey", dir.Path("ca.key"), "-CAcreateserial", "-days", "2", "-out",
                  dir.Path(name + ".pem"), "-extfile", dir.Path(name + ".ext")});
}

}  // namespace

TestCertificates::TestCertificates() {
  ok_ = Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", dir.Path("ca.key"), "-out", dir.Path("ca.pem"), "-days", "2", "-subj",
                 "/CN=Zwilling Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign"}) &&
        ServerCertificate(dir, "server", "IP:127.0.0.1,IP:::1,DNS:localhost") &&
        ServerCertificate(dir, "wrong", "DNS:wrong.example");
}

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates, bool rightHost) {
  const std::string portFile = root.Path("port");
  std::vector<std::string> args = {"/usr/bin/python3",
                                   std::string(ZW_TEST_SUPPORT_DIR) + "/https_server.py",
                                   "--cert",
                                   certificates.CertFile(rightHost),
                                   "--key",
                                   certificates.KeyFile(rightHost),
                                   "--root",
                                   root.Root(),
                                   "--port-file",
                                   portFile};
  std::vector<std::string> envStore = kEnv;
  std::vector<char*> argv = CStringArray(args), envp = CStringArray(envStore);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ > 0 && WaitForFile(portFile, 30)) port_ = std::atoi(root.Read("port").c_str());
}

HttpsTestServer::~HttpsTestServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string HttpsTestServer::Url(const std::string& route) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + route + "/";
}

}  // namespace zw::test

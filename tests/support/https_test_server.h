#pragma once
// A test CA made with openssl and HTTPS servers on 127.0.0.1 (https_server.py)
// serving a folder of the test. Everything lives in the object's temporary folder.
#include <sys/types.h>
#include <string>

#include "support/temp_tree.h"

namespace zw::test {

// The CA and two server certificates signed by it: one for 127.0.0.1, ::1 and
// localhost, one for another host name only.
class TestCertificates {
 public:
  TestCertificates();
  bool ok() const { return ok_; }
  std::string CaFile() const { return dir.Path("ca.pem"); }
  std::string CertFile(bool rightHost) const {
    return dir.Path(rightHost ? "server.pem" : "wrong.pem");
  }
  std::string KeyFile(bool rightHost) const {
    return dir.Path(rightHost ? "server.key" : "wrong.key");
  }
  TempTree dir;

 private:
  bool ok_ = false;
};

class HttpsTestServer {
 public:
  HttpsTestServer(const TestCertificates& certificates, bool rightHost = true);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  bool ok() const { return port_ > 0; }
  // "https://127.0.0.1:<port>/" + route + "/".
  std::string Url(const std::string& route) const;
  // The served folder (files by name; requests.log).
  TempTree root;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zw::test

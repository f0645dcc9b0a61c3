#pragma once
// A private desktop session for network drive tests, started inside the test: a
// session bus, an unlocked keyring (empty password), and a Samba server on a free
// loopback port with one share and one user (the current account: Samba needs a
// system account), everything in a temporary folder. The process's
// DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR point into it. It is started once per
// test process at first use and stopped, with every process it started, at exit.
//
//   std::string whyNot;
//   NetworkSession* net = NetworkSession::Get(whyNot);
//   if (!net) GTEST_SKIP() << whyNot;
//   drive.Connect(net->Unc(), "Z", net->User(), net->Password());
#include <string>
#include <vector>

namespace zw::test {

class NetworkSession {
 public:
  enum class Fuse { On, Off };
  // The session, or nullptr with the reason in whyNot when this machine cannot run
  // one (no /dev/fuse, Samba or GVfs missing). With Fuse::Off, GVfs mounts shares
  // without a local folder, as on a machine without FUSE; one process has one kind
  // of session (ctest runs every test in a process of its own).
  static NetworkSession* Get(std::string& whyNot, Fuse fuse = Fuse::On);

  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;
  ~NetworkSession();

  // "\\127.0.0.1:PORT\share".
  std::string Unc() const;
  // The same server's address with a port on which nothing listens.
  std::string ClosedPortUnc() const;
  // A server that accepts connections and never answers.
  std::string SilentServerUnc() const;
  const std::string& User() const { return user_; }
  std::string Password() const { return "geheim"; }
  // The share's folder on this machine.
  const std::string& ShareFolder() const { return share_; }
  const std::string& RuntimeFolder() const { return runtime_; }
  const std::string& BusAddress() const { return bus_; }

 private:
  NetworkSession() = default;
  bool Start(std::string& whyNot, Fuse fuse);
  void Stop();

  std::string root_;  // the temporary folder of everything
  std::string share_;
  std::string runtime_;  // XDG_RUNTIME_DIR
  std::string bus_;
  std::string user_;
  Fuse fuse_ = Fuse::On;
  int port_ = 0;
  int closedPort_ = 0;
  int silentPort_ = 0;
  int silentSocket_ = -1;
  int closedSocket_ = -1;    // bound, never listening
  std::vector<int> groups_;  // process groups started here
};

// The regular files below folder (links not followed) whose bytes contain text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text);

}  // namespace zw::test
